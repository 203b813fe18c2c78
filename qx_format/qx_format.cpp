/*
 * Gives each QxResult its whole message text, finds which tag from the head of the import's match
 * order a text holds, and tests how far a read-back number may move against an absolute plus a
 * size-relative tolerance.
 */
#include "qx_format.h"

#include <cstring>

const char *qx_result_text(QxResult result)
{
    switch (result) {
    case QX_OK: return "done";
    case QX_NOT_A_DOF_LINE: return "the line is not a DOF line";
    case QX_LINE_TOO_LONG: return "a line, or its rewritten form, does not fit its buffer";
    case QX_TEXT_TOO_LONG: return "a text, or its rewritten form, does not fit its buffer";
    case QX_NO_END_MARK: return "the file ends before the '#' that ends a text";
    case QX_DOF_LINE_CHANGES: return "a later import would not give the DOF line back as it is";
    }
    return "unknown result";
}

const char *qx_tag_read_before_lod(const char *text)
{
    /* The head of the import's match order, up to "[LOD:". */
    static const char *const TAGS[] = {QX_TAG_FILEHEADER, QX_TAG_NAMELIST, QX_TAG_MATERIALTABLE,
                                       QX_TAG_GROUP, QX_TAG_PARTS};
    // Tags are tried in match order, not by position in text, so a text holding both "[Group:" and
    // "[FileHeader]" gives "[FileHeader]".
    for (const char *tag : TAGS) {
        if (strstr(text, tag) != nullptr) {
            return tag;
        }
    }
    return nullptr;
}

// With size 1000 the bound is 0.001 + 5e-5 * 1000 = 0.051; a NaN distance compares false and so is
// not within.
int qx_within_read_back_tolerance(double distance, double size)
{
    return distance <= QX_READ_BACK_ABSOLUTE_TOLERANCE + QX_READ_BACK_RELATIVE_TOLERANCE * size;
}
