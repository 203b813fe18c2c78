#include "qx_read_back.h"

#include <stdio.h>
#include <string.h>

#include "number_text.h"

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
