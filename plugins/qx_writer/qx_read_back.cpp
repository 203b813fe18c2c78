#include "qx_read_back.h"

#include <stdio.h>
#include <string.h>

#include "number_text.h"
#include "qx_dof_lines.h"

static int starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* The record the importer reads the header into, printed again, is the
 * text itself. */
static int is_header_text(const char *text)
{
    int major = 0, minor = 0, end = -1;
    char word[QX_HEADER_WORD_SIZE];
    static_assert(QX_HEADER_WORD_SIZE == 64, "the width of the word's conversion");
    if (sscanf(text, QX_TAG_FILEHEADER "\n%d ; major\n%d ; minor\n%63s%n", &major, &minor, word,
               &end) != 3 ||
        end < 0)
        return 0;
    char again[QX_LINE_SIZE];
    const int length = snprintf(again, sizeof again, QX_HEADER_HOLDER_FORMAT, major, minor, word);
    return length > 0 && (size_t)length < sizeof again && strcmp(again, text) == 0;
}

/* The length of the texture block at the start of text when the importer
 * reads it and keeps the very same block; 0 otherwise. */
static size_t texture_block_length(const char *text)
{
    static const char tag_line[] = QX_TAG_TEXTUREFILE "\n";
    if (!starts_with(text, tag_line))
        return 0;
    const char *path = text + sizeof tag_line - 1;
    const size_t path_length = strcspn(path, "\r\n");
    if (path[path_length] != '\n' || path_length >= QX_NAME_SIZE)
        return 0;
    char path_text[QX_NAME_SIZE];
    memcpy(path_text, path, path_length);
    path_text[path_length] = '\0';
    int texindex = 0, width = 0, height = 0, crc = 0;
    float model_dist = 0.0f;
    unsigned int flags = 0;
    if (sscanf(path + path_length + 1,
               "%d ; texindex\n%d ; width\n%d ; height\n%f ; modelDist\n%x ; flags\n%d ; CRC",
               &texindex, &width, &height, &model_dist, &flags, &crc) != 6)
        return 0;
    if (texindex < 0 || texindex >= QX_MAX_TEXTURES)
        return 0;
    char distance[NUMBER_TEXT_G10_SIZE];
    number_text_g10(distance, model_dist);
    char again[QX_LINE_SIZE];
    const int length = snprintf(again, sizeof again, QX_TEXTURE_HOLDER_BLOCK_FORMAT, path_text,
                                (unsigned int)texindex, (unsigned int)width, (unsigned int)height,
                                distance, flags, (unsigned int)crc);
    if (length <= 0 || (size_t)length >= sizeof again || strncmp(again, text, (size_t)length) != 0)
        return 0;
    return (size_t)length;
}

QxHolderText qx_holder_text_kind(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return QX_HOLDER_EMPTY;
    if (is_header_text(text))
        return QX_HOLDER_HEADER;
    for (const char *block = text; *block != '\0';) {
        const size_t length = texture_block_length(block);
        if (length == 0)
            return QX_HOLDER_UNREADABLE;
        block += length;
    }
    return QX_HOLDER_TEXTURES;
}

/* A DOF line as an import maps it back may be longer than as the exporter
 * writes it: each of its at most eight numbers by up to 6 characters (a
 * "%#.10g" text has 11 to 17), and its name text by its '('. */
enum { QX_DOF_LINE_GROWTH = 8 * 6 + 1 };

QxDataText qx_data_text_kind(const char *data, const float *inverse, const char *rewritten)
{
    static const char head[] = QX_TAG_COMMENT "\n";
    static const char end_mark[] = "#\n";
    enum { FRAME_LENGTH = sizeof head - 1 + sizeof end_mark - 1 };
    if (data == nullptr || data[0] == '\0')
        return QX_DATA_EMPTY;
    const size_t length = strlen(data);
    if (length < FRAME_LENGTH || !starts_with(data, head) ||
        strcmp(data + length - (sizeof end_mark - 1), end_mark) != 0)
        return QX_DATA_NOT_COMMENT;
    /* The comment text runs to the first '#'. */
    const char *text = data + sizeof head - 1;
    const size_t text_length = length - FRAME_LENGTH;
    if (memchr(text, '#', text_length) != nullptr)
        return QX_DATA_NOT_COMMENT;

    QxDataText changed = text_length == 0 ? QX_DATA_EMPTY_COMMENT : QX_DATA_READS_BACK;
    int dof_lines = 0;
    size_t open = 0, close = 0;
    for (size_t start = 0; start < text_length;) {
        const char *line = text + start;
        const char *lf = (const char *)memchr(line, '\n', text_length - start);
        const size_t line_length = lf != nullptr ? (size_t)(lf - line) : text_length - start;
        const QxResult dof = qx_dof_line_reads_back(inverse, line, line_length);
        if (dof == QX_LINE_TOO_LONG)
            return QX_DATA_TOO_LONG;
        if (dof != QX_NOT_A_DOF_LINE) {
            /* The '#' stands right behind the last line: the rewriting
             * would take it for the line's own text. */
            if (lf == nullptr)
                return QX_DATA_NOT_COMMENT;
            dof_lines++;
            if (dof == QX_DOF_LINE_CHANGES && changed == QX_DATA_READS_BACK)
                changed = QX_DATA_DOF_LINE_CHANGES;
        }
        for (size_t i = 0; i < line_length; i++) {
            open += line[i] == '(';
            close += line[i] == ')';
            if (line[i] == '\r' && changed == QX_DATA_READS_BACK)
                changed = QX_DATA_CARRIAGE_RETURN;
        }
        start += line_length + (lf != nullptr ? 1 : 0);
    }
    if (open != close && changed == QX_DATA_READS_BACK)
        changed = QX_DATA_UNBALANCED;

    /* An import reads the comment text, and keeps the model's text with its
     * DOF lines mapped back, each within QX_MODEL_TEXT_SIZE. */
    if (rewritten == nullptr)
        return QX_DATA_TOO_LONG;
    const size_t written_text = strlen(rewritten) - FRAME_LENGTH;
    if (written_text + (size_t)dof_lines * QX_DOF_LINE_GROWTH + FRAME_LENGTH >= QX_MODEL_TEXT_SIZE)
        return QX_DATA_TOO_LONG;
    return changed;
}
