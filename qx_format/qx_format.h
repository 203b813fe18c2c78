/* The QX file format as both QX deliverables see it: the record tags, the
 * record kinds the importer tells them apart by, every limit of the exporter
 * and the importer, and the result codes of their text routines. */
#ifndef QX_FORMAT_QX_FORMAT_H
#define QX_FORMAT_QX_FORMAT_H

/* Record tags as they stand in a file; the importer's tag table and the
 * exporter's records are both written from these. A numbered tag is followed
 * by the record number and ']'. Macros, so that a writer's format text can
 * be joined to them. */
#define QX_TAG_FILEHEADER    "[FileHeader]"
#define QX_TAG_NAMELIST      "[NameList]"
#define QX_TAG_MATERIALTABLE "[MaterialTable]"
#define QX_TAG_GROUP         "[Group:"
#define QX_TAG_PARTS         "[Parts:"
#define QX_TAG_LOD           "[LOD:"
#define QX_TAG_MODEL         "[Model]"
#define QX_TAG_COMMENT       "[Comment]"
#define QX_TAG_FILEREFERENCE "[FileReference]"
#define QX_TAG_TRANSLATE     "[Translate]"
#define QX_TAG_ROTATE        "[Rotate]"
#define QX_TAG_MATRIX        "[Matrix]"
#define QX_TAG_DOF           "[DOF]"
#define QX_TAG_TEXTUREFILE   "[TextureFile]"
#define QX_TAG_ENDGROUP      "[ENDGroup:"
#define QX_TAG_ENDPARTS      "[ENDParts:"

/* A numbered tag with its record number and ']': the format it is written
 * with and scanned with. */
#define QX_TAG_NUMBER_FORMAT(tag) tag "%d]"

/* A level's LOD mesh file name: the QX file's path cut at its first '.',
 * then the level number of at least three digits. The level part alone is
 * what follows a base path written apart. */
#define QX_LOD_FILE_LEVEL_FORMAT "%.3d.lod"
#define QX_LOD_FILE_NAME_FORMAT  "%s" QX_LOD_FILE_LEVEL_FORMAT

/* The keywords that begin the two kinds of DOF line in a data text, each
 * with the blank before its first number. */
#define QX_DOF_TRANSLATE_KEYWORD "(dofTranslate "
#define QX_DOF_ROTATE_KEYWORD    "(dofRotate "

/* The texts the importer keeps in its holder objects, which the exporter
 * copies out again: the header record, and one block per texture record
 * (its path, texindex, width, height, modelDist as a "%#.10g" text, flags
 * and CRC). */
#define QX_HEADER_HOLDER_FORMAT QX_TAG_FILEHEADER "\n%d ; major\n%d ; minor\n%s\n"
#define QX_TEXTURE_HOLDER_BLOCK_FORMAT                                                             \
    QX_TAG_TEXTUREFILE                                                                             \
    "\n%s\n%u ; texindex\n%u ; width\n%u ; height\n%s ; modelDist\n%x ; flags\n"                   \
    "%u ; CRC\n"

/* How the importer tells the records apart. These numbers never stand in a
 * file: they are the target system's own names for its record kinds, kept so
 * that its messages and ours speak of the same kinds. */
typedef enum QxRecordKind {
    QX_KIND_ENDGROUP = 1,
    QX_KIND_ENDPARTS = 2,
    QX_KIND_FILEHEADER = 0x1BCD0000,
    QX_KIND_NAMELIST = 0x1BCD0001,
    QX_KIND_MATERIALTABLE = 0x1BCD0003,
    QX_KIND_GROUP = 0x1BCD0004,
    QX_KIND_PARTS = 0x1BCD0005,
    QX_KIND_LOD = 0x1BCD0006,
    QX_KIND_MODEL = 0x1BCD0007,
    QX_KIND_COMMENT = 0x1BCD0008,
    QX_KIND_FILEREFERENCE = 0x1BCD000A,
    QX_KIND_TRANSLATE = 0x1BCD000B,
    QX_KIND_ROTATE = 0x1BCD000C,
    QX_KIND_MATRIX = 0x1BCD000D,
    QX_KIND_DOF = 0x1BCD000E,
    QX_KIND_TEXTUREFILE = 0x1BCD000F
} QxRecordKind;

/* Sizes count the terminator; a text holds one character less. */
enum {
    /* Both sides. */
    QX_MAX_LODS = 5,     /* level slots of a [Model] record */
    QX_NAME_SIZE = 256,  /* model and file-reference names, texture paths */
    QX_LINE_SIZE = 8192, /* one record line, or one line of a data text with its LF */

    /* The importer: the target system's reader keeps these in fixed tables. */
    QX_MAX_MODELS = 1000,
    QX_MAX_TEXTURES = 1000,         /* texture indices 0 to 999 */
    QX_LEVEL_STACK_SIZE = 2000,     /* nested group and parts levels; slot 0 is the top level's */
    QX_PARTS_STACK_SIZE = 3049,     /* open parts blocks, the bottom entry included */
    QX_MODEL_TEXT_SIZE = 8192,      /* pending text, model data, comment and DOF texts */
    QX_HOLDER_TEXT_SIZE = 32768,    /* every texture-file block of one import in its holder */
    QX_HEADER_WORD_SIZE = 64,       /* the header's word, read with "%63s" */
    QX_IMPORT_BASE_PATH_SIZE = 260, /* the path in front of its first '.': a Windows path */
    QX_IMPORT_LOD_NAME_SIZE = 256,  /* a level's LOD mesh file name */

    /* The exporter. */
    QX_EXPORT_PATH_SIZE = 256, /* the file's path of up to 255 characters */
    /* Level numbers a mesh object's name can give: "%d" read from at most
     * three characters. */
    QX_NAME_LEVEL_LOWEST = -99,
    QX_NAME_LEVEL_HIGHEST = 999,
    QX_EXPORT_LOD_PATH_SIZE = 288,    /* its base path, "%.3d" of any int and ".lod" */
    QX_EXPORT_DATA_TEXT_SIZE = 32768, /* a group's data text whose DOF lines are mapped */
    /* The QX file goes out through a buffer of this size: a scene's file,
     * which names its meshes' files rather than holding them, fits it whole
     * and is written with one call; a larger one in pieces of this size. */
    QX_EXPORT_FILE_BUFFER_SIZE = 1 << 20
};

/* How far a number that an export writes in a group's frame may come back
 * from a later import, in the scene's units: within this absolute distance
 * plus this share of the number's own size (for a mesh, of its largest
 * coordinate). A frame far from the number, or one turned by a badly
 * conditioned matrix, keeps too few of a float's digits for it, and an
 * export that would lose more says so. */
#define QX_READ_BACK_ABSOLUTE_TOLERANCE 1e-3
#define QX_READ_BACK_RELATIVE_TOLERANCE 5e-5

/* Whether a number of the given size that a later import gives back moved
 * by distance is within the tolerance above; a not-a-number is not. */
int qx_within_read_back_tolerance(double distance, double size);

/* What the text routines of both sides return. */
typedef enum QxResult {
    QX_OK,
    QX_NOT_A_DOF_LINE,  /* the line passes unchanged */
    QX_LINE_TOO_LONG,   /* a line, or its rewritten form, does not fit its buffer */
    QX_TEXT_TOO_LONG,   /* a text, or its rewritten form, does not fit its buffer */
    QX_NO_END_MARK,     /* the file ends before the '#' that ends a text */
    QX_DOF_LINE_CHANGES /* a later import would not give the DOF line back as it is */
} QxResult;

/* What a result says, whole ("the file ends before the '#' that ends a text"). */
const char *qx_result_text(QxResult result);

/* An import takes a record line by the first tag of its match order found
 * anywhere in the line. This is the first tag that comes ahead of "[LOD:"
 * in that order and that the text holds, or null: a path holding one turns
 * the "[LOD:n]" lines that name its mesh files into other records. */
const char *qx_tag_read_before_lod(const char *text);

#endif
