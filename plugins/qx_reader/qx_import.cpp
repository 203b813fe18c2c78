/* The QX importer callback: header, record loop and the build of the model
 * tree. */
#include <cctype>
#include <cstring>

#include "number_text.h"
#include "plugin_frame.h"
#include "qx_reader.h"

extern const PluginRow PLUGIN_ROW =
    plugin_file_importer("QX", ".qx", "Veltaro .QX files", import_qx_file, ".QX importer ver 1.0a",
                         "QX Import Plugin - Version 1.0a");

/* The one import's state. */
static QxImport qx_import;

typedef struct QxTagEntry {
    QxRecordKind kind;
    const char *text;
    /* For a numbered tag, the scan format of the tag and its record number
     * at the start of the line; null for the others. */
    const char *number_format;
} QxTagEntry;

/* Match order: the first tag found anywhere in a line decides its kind
 * (qx_tag_read_before_lod holds the head of this order). */
static const QxTagEntry QX_TAG_TABLE[] = {
    {QX_KIND_FILEHEADER, QX_TAG_FILEHEADER, nullptr},
    {QX_KIND_NAMELIST, QX_TAG_NAMELIST, nullptr},
    {QX_KIND_MATERIALTABLE, QX_TAG_MATERIALTABLE, nullptr},
    {QX_KIND_GROUP, QX_TAG_GROUP, QX_TAG_NUMBER_FORMAT(QX_TAG_GROUP)},
    {QX_KIND_PARTS, QX_TAG_PARTS, QX_TAG_NUMBER_FORMAT(QX_TAG_PARTS)},
    {QX_KIND_LOD, QX_TAG_LOD, QX_TAG_NUMBER_FORMAT(QX_TAG_LOD)},
    {QX_KIND_MODEL, QX_TAG_MODEL, nullptr},
    {QX_KIND_COMMENT, QX_TAG_COMMENT, nullptr},
    {QX_KIND_FILEREFERENCE, QX_TAG_FILEREFERENCE, nullptr},
    {QX_KIND_TRANSLATE, QX_TAG_TRANSLATE, nullptr},
    {QX_KIND_ROTATE, QX_TAG_ROTATE, nullptr},
    {QX_KIND_MATRIX, QX_TAG_MATRIX, nullptr},
    {QX_KIND_DOF, QX_TAG_DOF, nullptr},
    {QX_KIND_TEXTUREFILE, QX_TAG_TEXTUREFILE, nullptr},
    {QX_KIND_ENDGROUP, QX_TAG_ENDGROUP, QX_TAG_NUMBER_FORMAT(QX_TAG_ENDGROUP)},
    {QX_KIND_ENDPARTS, QX_TAG_ENDPARTS, QX_TAG_NUMBER_FORMAT(QX_TAG_ENDPARTS)},
};
static const int QX_TAG_COUNT = (int)(sizeof QX_TAG_TABLE / sizeof QX_TAG_TABLE[0]);

/* A "[Parts:" line whose number cannot be read (the tag does not begin the
 * line, or no digits follow it) opens a block that no model owns: its models
 * stay at the top level, like those of a "[Parts:-1]" block, rather than
 * being hung under whichever model happens to carry a stale number. */
enum { QX_UNREAD_RECORD_NUMBER = -1 };

enum { QX_OWNER_ROOT = -1, QX_OWNER_NONE = -2 };

static void qx_reset_parse_state(QxImport *qx)
{
    matrix_identity(qx->current_transform);
    matrix_identity(qx->transform_stack[0]);
    qx->pending_text[0] = '\0';
    qx->text_stack[0][0] = '\0';
    qx->pending_dof_length = 0;
    qx->dof_length_stack[0] = 0;
    qx->level_depth = 0;
    qx->parts_depth = 0;
    qx->last_model = -1;
}

HostObject *qx_new_object(int type)
{
    HostObject *object = new_object(type);
    if (object == nullptr) {
        printf("error: the host gave no object\r\n");
        windows_message_dialog("QX import failed");
        display_message("import failed");
    }
    return object;
}

/* Reads the header and hangs its "[FileHeader]" holder under the world.
 * Returns 0 (reported) when the header word is longer than its buffer or the
 * host gives no holder; the header is never refused for a read that fails. */
static int qx_read_header(FILE *stream)
{
    /* A header number that does not convert is kept as 0. */
    int major = 0;
    int minor = 0;
    char word[QX_HEADER_WORD_SIZE];
    word[0] = '\0';
    (void)fscanf(stream, QX_TAG_FILEHEADER "\r\n");
    (void)fscanf(stream, "%d ; major\r\n", &major);
    (void)fscanf(stream, "%d ; minor\r\n", &minor);
    static_assert(QX_HEADER_WORD_SIZE == 64, "the width of the word's conversion");
    (void)fscanf(stream, "%63s", word);
    int next = fgetc(stream);
    if (next != EOF) {
        ungetc(next, stream);
        if (!isspace(next)) {
            printf("error: header word longer than %d characters\r\n", QX_HEADER_WORD_SIZE - 1);
            return 0;
        }
    }
    (void)fscanf(stream, "\r\n");

    /* The numbers stay decimal, as in the file, so an import followed by an
     * export writes them back unchanged. */
    char text[QX_LINE_SIZE];
    snprintf(text, sizeof text, QX_HEADER_HOLDER_FORMAT, major, minor, word);
    HostObject *holder = qx_new_object(HOST_OBJECT_PLAIN);
    if (holder == nullptr) {
        return 0;
    }
    object_set_name(holder, QX_TAG_FILEHEADER);
    object_set_userdata(holder, text);
    object_add_child(host_get_world(), holder);
    return 1;
}

static const QxTagEntry *qx_find_tag(const char *line)
{
    for (int i = 0; i < QX_TAG_COUNT; ++i) {
        if (strstr(line, QX_TAG_TABLE[i].text) != nullptr) {
            return &QX_TAG_TABLE[i];
        }
    }
    return nullptr;
}

static int qx_record_number(const char *line, const QxTagEntry *tag)
{
    if (tag->number_format == nullptr) {
        return 0;
    }
    int number = QX_UNREAD_RECORD_NUMBER;
    if (sscanf(line, tag->number_format, &number) != 1) {
        number = QX_UNREAD_RECORD_NUMBER;
    }
    return number;
}

/* Returns 0 when the import fails. */
static int qx_handle_record(QxImport *qx, FILE *stream, QxRecordKind kind, int record_number)
{
    switch (kind) {
    case QX_KIND_FILEHEADER:
        /* "unxecpected" kept as the target system writes it. */
        printf("error: unxecpected file header\r\n");
        return 0;
    case QX_KIND_NAMELIST: printf("error: unexpected namelist record\r\n"); return 0;
    case QX_KIND_MATERIALTABLE: printf("error: unexpected materialtable record\r\n"); return 1;
    case QX_KIND_GROUP: return qx_push_group(qx);
    case QX_KIND_PARTS: return qx_push_parts(qx, record_number);
    case QX_KIND_LOD: return 1; /* the level numbers that count stand in the [Model] record */
    case QX_KIND_MODEL: return qx_read_model(qx, stream);
    case QX_KIND_COMMENT: return qx_read_comment(qx, stream);
    case QX_KIND_FILEREFERENCE: return qx_read_file_reference(qx, stream);
    case QX_KIND_TRANSLATE: qx_read_translate(qx, stream); return 1;
    case QX_KIND_ROTATE: qx_read_rotate(qx, stream); return 1;
    case QX_KIND_MATRIX: qx_read_matrix(qx, stream); return 1;
    case QX_KIND_DOF: return qx_read_dof(qx, stream);
    case QX_KIND_TEXTUREFILE: return qx_read_texture_file(qx, stream);
    case QX_KIND_ENDGROUP: qx_pop_group(qx); return 1;
    case QX_KIND_ENDPARTS: qx_pop_parts(qx); return 1;
    }
    return 0;
}

/* Reads tag lines until an empty line or the end of the file. */
static int qx_read_records(QxImport *qx, FILE *stream)
{
    char line[QX_LINE_SIZE];
    qx->texture_holder = nullptr;
    while (!feof(stream)) {
        line[0] = '\0';
        if (!qx_read_line(stream, line, sizeof line)) {
            printf("error: record line longer than %d characters\r\n", QX_LINE_SIZE - 1);
            return 0;
        }
        if (line[0] == '\0') {
            break;
        }
        const QxTagEntry *tag = qx_find_tag(line);
        if (tag == nullptr) {
            printf("Invalid record or unexpected data\r\n");
            printf("%s\r\n", line);
            return 0;
        }
        if (!qx_handle_record(qx, stream, tag->kind, qx_record_number(line, tag))) {
            return 0;
        }
    }
    return 1;
}

/* Sixteen "%#.10g" numbers in storage order, separated by single blanks. */
static void qx_url_text(char *out, size_t size, const float *matrix)
{
    size_t length = 0;
    out[0] = '\0';
    for (int i = 0; i < 16; ++i) {
        char number[NUMBER_TEXT_G10_SIZE];
        number_text_g10(number, matrix[i]);
        int written = snprintf(out + length, size - length, i == 0 ? "%s" : " %s", number);
        if (written < 0 || (size_t)written >= size - length) {
            return; /* cannot happen: sixteen numbers fit the line buffer */
        }
        length += (size_t)written;
    }
}

/* Returns 0 when the host gave no object or refused a surface's material. */
static int qx_build_model_object(QxImport *qx, int index)
{
    QxModel *model = &qx->models[index];
    char text[QX_LINE_SIZE];
    model->object = qx_new_object(HOST_OBJECT_GROUP);
    if (model->object == nullptr) {
        return 0;
    }
    snprintf(text, sizeof text, "[%d]%s", index, model->name);
    object_set_name(model->object, text);
    object_set_userdata(model->object, model->data);

    Matrix4 transform;
    matrix_copy(transform, model->transform);
    qx_url_text(text, sizeof text, transform);
    object_set_url(model->object, text);
    HostMatrix3 rotation = {{transform[0], transform[4], transform[8], transform[1], transform[5],
                             transform[9], transform[2], transform[6], transform[10]}};
    HostPoint centre = {0.0f, 0.0f, 0.0f};
    HostPoint offset = {transform[3], transform[7], transform[11]};

    for (int slot = 0; slot < QX_MAX_LODS; ++slot) {
        if (model->lod_numbers[slot] == -1) {
            continue;
        }
        HostObject *mesh = nullptr;
        const LodResult loaded = qx_load_lod_file(qx, model->lod_numbers[slot], &mesh);
        if (loaded == LOD_SURFACE_REFUSED) {
            return 0;
        }
        if (loaded != LOD_OK) {
            continue;
        }
        object_add_child(model->object, mesh);
        object_set_url(mesh, text);
        object_rotate_matrix(mesh, &rotation, &centre);
        translate_object(mesh, &offset);
    }
    return 1;
}

static unsigned qx_owner_slot(int parts_number)
{
    return ((unsigned)parts_number * 2654435761u) >> (32 - QX_OWNER_INDEX_BITS);
}

/* The slot of the parts number: the one that holds it, else the empty one
 * where it belongs. */
static unsigned qx_find_owner_slot(const QxImport *qx, int parts_number)
{
    unsigned slot = qx_owner_slot(parts_number);
    while (qx->owner_index[slot] != 0 &&
           qx->models[qx->owner_index[slot] - 1].parts_number != parts_number) {
        slot = (slot + 1) & (QX_OWNER_INDEX_SIZE - 1);
    }
    return slot;
}

static void qx_index_owners(QxImport *qx)
{
    memset(qx->owner_index, 0, sizeof qx->owner_index);
    for (int i = 0; i <= qx->last_model; ++i) {
        unsigned slot = qx_find_owner_slot(qx, qx->models[i].parts_number);
        if (qx->owner_index[slot] == 0) {
            qx->owner_index[slot] = i + 1;
        }
    }
}

static int qx_find_owner(const QxImport *qx, int index)
{
    int parts = qx->models[index].parent_parts;
    if (parts == -1) {
        return QX_OWNER_ROOT;
    }
    int owner = qx->owner_index[qx_find_owner_slot(qx, parts)];
    return owner != 0 ? owner - 1 : QX_OWNER_NONE;
}

/* Whether the chain of owners from the model leads back to it. */
static int qx_owns_itself(const QxImport *qx, int index)
{
    int owner = qx->model_owner[index];
    for (int steps = 0; owner >= 0 && steps <= qx->last_model; ++steps) {
        if (owner == index) {
            return 1;
        }
        owner = qx->model_owner[owner];
    }
    return 0;
}

/* The models' objects under a new root; null when the host gave no object or
 * a mesh could not be built whole (the objects made so far are linked to
 * nothing). */
static HostObject *qx_build_tree(QxImport *qx)
{
    for (int i = 0; i <= qx->last_model; ++i) {
        if (!qx_build_model_object(qx, i)) {
            return nullptr;
        }
    }
    HostObject *root = qx_new_object(HOST_OBJECT_CONTAINER);
    if (root == nullptr) {
        return nullptr;
    }
    qx_index_owners(qx);
    for (int i = 0; i <= qx->last_model; ++i) {
        qx->model_owner[i] = qx_find_owner(qx, i);
    }
    for (int i = 0; i <= qx->last_model; ++i) {
        int owner = qx->model_owner[i];
        if (owner == QX_OWNER_ROOT) {
            object_add_child(root, qx->models[i].object);
        } else if (owner >= 0) {
            if (qx_owns_itself(qx, i)) {
                /* Linking it would put a cycle into the host's object tree. */
                printf("error: model [%d]%s is a part of itself, left out\r\n", i,
                       qx->models[i].name);
            } else {
                object_add_child(qx->models[owner].object, qx->models[i].object);
            }
        }
    }
    return root;
}

static void qx_guard_tables(QxImport *qx)
{
    for (int i = 0; i < QX_MAX_MODELS; ++i) {
        TABLE_GUARD_SET(&qx->models[i], after_name);
        TABLE_GUARD_SET(&qx->models[i], after_data);
    }
    TABLE_GUARD_SET(qx, after_models);
    TABLE_GUARD_SET(qx, after_pending_text);
    TABLE_GUARD_SET(qx, after_transform_stack);
    TABLE_GUARD_SET(qx, after_text_stack);
    TABLE_GUARD_SET(qx, after_dof_length_stack);
    TABLE_GUARD_SET(qx, after_parts_stack);
    TABLE_GUARD_SET(qx, after_base_path);
    TABLE_GUARD_SET(qx, after_texture_names);
    TABLE_GUARD_SET(qx, after_texture_holder_text);
    TABLE_GUARD_SET(qx, after_mapped_comment);
    TABLE_GUARD_SET(qx, after_lod_vertices);
    TABLE_GUARD_SET(qx, after_lod_surfaces);
    TABLE_GUARD_SET(qx, after_lod_built_surfaces);
    TABLE_GUARD_SET(qx, after_model_owner);
    TABLE_GUARD_SET(qx, after_owner_index);
    qx_dof_guard_buffers(&qx->dof_buffers);
}

HostObject *import_qx_file(const char *path)
{
    QxImport *qx = &qx_import;
    qx_guard_tables(qx);
    qx_reset_parse_state(qx);
    if (path == nullptr || path[0] == '\0') {
        return nullptr;
    }
    FILE *stream = fopen(path, "rb");
    if (stream == nullptr) {
        windows_message_dialog("can't open file '%s' for reading", path);
        return nullptr;
    }
    size_t base_length = strcspn(path, ".");
    /* The cut at the first '.' of the whole path, not of the file name,
     * kept as the target system makes it. */
    if (base_length >= QX_IMPORT_BASE_PATH_SIZE) {
        printf("error: path longer than %d characters before its first '.'\r\n",
               QX_IMPORT_BASE_PATH_SIZE - 1);
        fclose(stream);
        return nullptr;
    }
    memcpy(qx->base_path, path, base_length);
    qx->base_path[base_length] = '\0';
    qx->parts_stack[0] = -1;

    HostObject *root = nullptr;
    if (qx_read_header(stream) && qx_read_records(qx, stream)) {
        root = qx_build_tree(qx);
    }
    fclose(stream);
    return root;
}
