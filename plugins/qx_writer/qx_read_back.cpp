/*
 * Decides whether texts copied out of host objects would come back unchanged from a later import,
 * by rebuilding the text the importer would keep and comparing it with the original. Holder texts
 * are checked record by record: a header record is parsed and printed again with the holder
 * format, and texture blocks are parsed and reprinted one after another from the start of the
 * text. A model group's data text must be a whole [Comment] frame and pass size, DOF-line,
 * carriage-return and parenthesis checks, in that order, so the first failing check names the
 * result. The caller's QxDataReadBack supplies all scratch buffers.
 */
#include "qx_read_back.h"

#include <cstdio>
#include <cstring>

#include "number_text.h"
#include "qx_dof_line.h"

int qx_starts_with(const char *text, const char *prefix)
{
    // Only strlen(prefix) bytes are compared, so an empty prefix matches any text, and a text
    // shorter than the prefix stops at its terminator and does not match.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* The record the importer reads the header into, printed again, is the
 * text itself. */
static int is_header_text(const char *text)
{
    int major = 0, minor = 0, end = -1;
    char word[QX_HEADER_WORD_SIZE];
    static_assert(QX_HEADER_WORD_SIZE == 64, "the width of the word's conversion");
    // %n is not counted in the return of 3; end stays -1 unless the scan got past the word.
    // Trailing text after the word is caught by the strcmp below.
    if (sscanf(text, QX_TAG_FILEHEADER "\n%d ; major\n%d ; minor\n%63s%n", &major, &minor, word,
               &end) != 3 ||
        end < 0) {
        return 0;
    }
    char again[QX_LINE_SIZE];
    const int length = snprintf(again, sizeof again, QX_HEADER_HOLDER_FORMAT, major, minor, word);
    // A truncated reprint is rejected before the comparison, so a header longer than the line
    // buffer never counts as kept.
    return length > 0 && (size_t)length < sizeof again && strcmp(again, text) == 0;
}

/* The length of the texture block at the start of text when the importer
 * reads it and keeps the very same block; 0 otherwise. */
static size_t texture_block_length(const char *text)
{
    static const char TAG_LINE[] = QX_TAG_TEXTUREFILE "\n";
    if (!qx_starts_with(text, TAG_LINE)) {
        return 0;
    }
    const char *path = text + sizeof TAG_LINE - 1;
    const size_t path_length = strcspn(path, "\r\n");
    // The path line must end in a bare LF, and the path must fit a name buffer with its
    // terminator.
    if (path[path_length] != '\n' || path_length >= QX_NAME_SIZE) {
        return 0;
    }
    char path_text[QX_NAME_SIZE];
    memcpy(path_text, path, path_length);
    path_text[path_length] = '\0';
    int texindex = 0, width = 0, height = 0, crc = 0;
    float model_dist = 0.0f;
    unsigned int flags = 0;
    // Spaces in this format match any run of whitespace, so variant layouts are accepted here; the
    // reprint-and-compare below rejects every layout but the canonical one.
    if (sscanf(path + path_length + 1,
               "%d ; texindex\n%d ; width\n%d ; height\n%f ; modelDist\n%x ; flags\n%d ; CRC",
               &texindex, &width, &height, &model_dist, &flags, &crc) != 6) {
        return 0;
    }
    if (texindex < 0 || texindex >= QX_MAX_TEXTURES) {
        return 0;
    }
    char distance[NUMBER_TEXT_G10_SIZE];
    number_text_g10(distance, model_dist);
    char again[QX_LINE_SIZE];
    const int length = snprintf(again, sizeof again, QX_TEXTURE_HOLDER_BLOCK_FORMAT, path_text,
                                (unsigned int)texindex, (unsigned int)width, (unsigned int)height,
                                distance, flags, (unsigned int)crc);
    // Only the reprinted length is compared, because further blocks may follow; the returned
    // length moves the caller to the next block.
    if (length <= 0 || (size_t)length >= sizeof again ||
        strncmp(again, text, (size_t)length) != 0) {
        return 0;
    }
    return (size_t)length;
}

QxHolderText qx_holder_text_kind(const char *text)
{
    if (text == nullptr || text[0] == '\0') {
        return QX_HOLDER_EMPTY;
    }
    if (is_header_text(text)) {
        return QX_HOLDER_HEADER;
    }
    // Blocks must tile the text exactly: with blocks of lengths 40 and 52, block advances to 40,
    // then 92, where the terminator ends the loop.
    for (const char *block = text; *block != '\0';) {
        const size_t length = texture_block_length(block);
        if (length == 0) {
            return QX_HOLDER_UNREADABLE;
        }
        block += length;
    }
    return QX_HOLDER_TEXTURES;
}

QxDataText qx_data_text_kind(QxDataReadBack *read_back, const char *data, const float *matrix,
                             const char *written)
{
    static const char HEAD[] = QX_TAG_COMMENT "\n";
    static const char END_MARK[] = "#\n";
    enum { FRAME_LENGTH = sizeof HEAD - 1 + sizeof END_MARK - 1 };
    if (data == nullptr || data[0] == '\0') {
        return QX_DATA_EMPTY;
    }
    const size_t length = strlen(data);
    // The length check comes first so that the end-mark offset cannot point before data.
    if (length < FRAME_LENGTH || !qx_starts_with(data, HEAD) ||
        strcmp(data + length - (sizeof END_MARK - 1), END_MARK) != 0) {
        return QX_DATA_NOT_COMMENT;
    }
    /* The comment text runs to the first '#'. */
    const char *text = data + sizeof HEAD - 1;
    const size_t text_length = length - FRAME_LENGTH;
    // text excludes the closing "#\n", so any '#' found lies inside the comment.
    if (memchr(text, '#', text_length) != nullptr) {
        return QX_DATA_NOT_COMMENT;
    }
    /* A DOF line right against the '#': the rewriting would take the mark
     * for the line's own text. */
    const char *last_line = text + text_length;
    // When the text ends with '\n' the last line is empty and the DOF check is skipped.
    while (last_line > text && last_line[-1] != '\n') {
        last_line--;
    }
    const size_t last_length = (size_t)(text + text_length - last_line);
    if (last_length > 0 && last_length < sizeof read_back->dof.line) {
        memcpy(read_back->dof.line, last_line, last_length);
        read_back->dof.line[last_length] = '\0';
        QxDofLine dof;
        if (qx_dof_parse(read_back->dof.line, &dof) >= 0) {
            return QX_DATA_NOT_COMMENT;
        }
    }
    // A null written text means the DOF mapping failed, which is reported as too long.
    if (written == nullptr || text_length >= sizeof read_back->original) {
        return QX_DATA_TOO_LONG;
    }

    /* An import reads the comment text, maps its DOF lines back and keeps
     * it with its frame within QX_MODEL_TEXT_SIZE. */
    memcpy(read_back->original, text, text_length);
    read_back->original[text_length] = '\0';
    const size_t written_length = strlen(written);
    if (written_length < FRAME_LENGTH ||
        written_length - FRAME_LENGTH >= sizeof read_back->written) {
        return QX_DATA_TOO_LONG;
    }
    memcpy(read_back->written, written + sizeof HEAD - 1, written_length - FRAME_LENGTH);
    read_back->written[written_length - FRAME_LENGTH] = '\0';
    // The limit leaves room for the head line and end mark inside QX_MODEL_TEXT_SIZE; any failure
    // other than length means a DOF line changes.
    const QxResult back =
        qx_dof_text_reads_back(&read_back->dof, matrix, read_back->written, read_back->original,
                               read_back->back, QX_MODEL_TEXT_SIZE - FRAME_LENGTH);
    if (back == QX_TEXT_TOO_LONG) {
        return QX_DATA_TOO_LONG;
    }
    if (back != QX_OK) {
        return QX_DATA_DOF_LINE_CHANGES;
    }

    size_t open = 0, close = 0;
    for (size_t i = 0; i < text_length; ++i) {
        open += text[i] == '(';
        close += text[i] == ')';
        // The first carriage return decides the result before the parentheses are compared.
        if (text[i] == '\r') {
            return QX_DATA_CARRIAGE_RETURN;
        }
    }
    if (open != close) {
        return QX_DATA_UNBALANCED;
    }
    // "[Comment]\n#\n" gives text_length 0 and is reported only after every other check passes.
    return text_length == 0 ? QX_DATA_EMPTY_COMMENT : QX_DATA_READS_BACK;
}
