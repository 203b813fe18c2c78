/*
 * Turns a seed text into a nearby, damaged variant for the reader tests. mutate applies one or
 * more edits in sequence, each chosen by edit from fifteen cases, and each edit sees the changes
 * made before it. Edits work on bytes or on whole lines found by lines_of. Several draw from fixed
 * tables of special bytes, extreme numbers, lengths near buffer sizes, and the tags given to the
 * constructor. Every choice is drawn through below or chance from random_, which the constructor
 * seeds.
 */
#include "mutator.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "lod_mesh.h"
#include "qx_format.h"

namespace robustness {

namespace {

// Bytes that mean something to the readers: line ends, separators, tag
// brackets, the text end marker, signs, a NUL and the Windows end-of-file mark.
const char SPECIAL_BYTES[] = {'\r', '\n', ' ', '\t', '#',  '[',    ']',    ':', ';', '-',
                              '.',  'e',  '0', '9',  '\0', '\x1a', '\xff', '(', ')', '/'};

// The readers' limits appear at and just past each.
const std::string EXTREME_NUMBERS[] = {"-1",
                                       "0",
                                       "1",
                                       "-0",
                                       "2147483647",
                                       "-2147483648",
                                       "2147483648",
                                       "4294967295",
                                       "4294967296",
                                       "99999999999999999999",
                                       "1e39",
                                       "-1e39",
                                       "1e-45",
                                       "1e308",
                                       "3.4028235e38",
                                       "nan",
                                       "-nan",
                                       "inf",
                                       "-inf",
                                       "0x1p3",
                                       std::to_string(LOD_IMPORT_MAX_VERTICES),
                                       std::to_string(LOD_IMPORT_MAX_VERTICES + 1),
                                       std::to_string(LOD_QX_LOAD_MAX_VERTICES),
                                       std::to_string(LOD_QX_LOAD_MAX_VERTICES + 1),
                                       std::to_string(LOD_IMPORT_MAX_SURFACES),
                                       std::to_string(LOD_IMPORT_MAX_SURFACES + 1),
                                       std::to_string(QX_MAX_TEXTURES - 1),
                                       std::to_string(QX_MAX_TEXTURES),
                                       std::to_string(QX_NAME_SIZE - 1),
                                       std::to_string(QX_NAME_SIZE),
                                       std::to_string(QX_MODEL_TEXT_SIZE - 1),
                                       std::to_string(QX_MODEL_TEXT_SIZE),
                                       "fffffffff",
                                       "1.5",
                                       "",
                                       "abc",
                                       "+",
                                       "-",
                                       "1e",
                                       "00000000000000000000001"};

// The letters a to f and 'x' count as number bytes, so a run such as "10ab" or "0x1" is replaced
// whole.
bool is_number_byte(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
           c == 'e' || c == 'x' || (c >= 'a' && c <= 'f');
}

}  // namespace

Mutator::Mutator(uint32_t seed, std::vector<std::string> tags)
    : random_(seed), tags_(std::move(tags))
{}

std::string Mutator::mutate(const std::string &text, int max_edits)
{
    std::string mutant = text;
    // One plus below(max_edits), so there is always at least one edit.
    const int edits = 1 + static_cast<int>(below(static_cast<uint32_t>(max_edits)));
    for (int i = 0; i < edits; ++i) {
        edit(mutant);
    }
    return mutant;
}

void Mutator::edit(std::string &text)
{
    // Cases 8, 9 and 10 all replace a number, giving numbers three chances in fifteen. Case 14
    // inserts a tag.
    switch (below(15)) {
    case 0: flip_bit(text); break;
    case 1: replace_byte(text); break;
    case 2: insert_bytes(text); break;
    case 3: erase_bytes(text); break;
    case 4: duplicate_line(text); break;
    case 5: erase_line(text); break;
    case 6: swap_lines(text); break;
    case 7: truncate(text); break;
    case 8:
    case 9:
    case 10: replace_number(text); break;
    case 11: insert_long_line(text); break;
    case 12: change_line_end(text); break;
    case 13: repeat_lines(text); break;
    default: insert_tag(text); break;
    }
}

std::string Mutator::extreme_number()
{
    // The count is taken from the array size, so entries added to the table are drawn without
    // further changes.
    const uint32_t count = sizeof EXTREME_NUMBERS / sizeof EXTREME_NUMBERS[0];
    return EXTREME_NUMBERS[below(count)];
}

// Each line keeps its '\n' and any '\r'. A last line without '\n' still counts. For example,
// "a\r\nb" gives {0,3} and {3,1}. An empty text gives no lines.
std::vector<Mutator::Line> Mutator::lines_of(const std::string &text) const
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back({start, end - start});
        start = end;
    }
    return lines;
}

void Mutator::flip_bit(std::string &text)
{
    if (text.empty()) {
        return;
    }
    // Flips one bit of one byte.
    text[below(static_cast<uint32_t>(text.size()))] ^= static_cast<char>(1u << below(8));
}

void Mutator::replace_byte(std::string &text)
{
    if (text.empty()) {
        return;
    }
    const size_t at = below(static_cast<uint32_t>(text.size()));
    // Half the time the new byte is a special byte, otherwise any byte value.
    text[at] =
        chance(2) ? SPECIAL_BYTES[below(sizeof SPECIAL_BYTES)] : static_cast<char>(below(256));
}

void Mutator::insert_bytes(std::string &text)
{
    // The +1 lets bytes be appended after the last byte.
    const size_t at = below(static_cast<uint32_t>(text.size() + 1));
    std::string bytes;
    const uint32_t count = 1 + below(8);
    for (uint32_t i = 0; i < count; ++i) {
        bytes +=
            chance(2) ? SPECIAL_BYTES[below(sizeof SPECIAL_BYTES)] : static_cast<char>(below(256));
    }
    text.insert(at, bytes);
}

void Mutator::erase_bytes(std::string &text)
{
    if (text.empty()) {
        return;
    }
    const size_t at = below(static_cast<uint32_t>(text.size()));
    // std::string::erase clamps the count at the end, so up to 16 bytes go.
    text.erase(at, 1 + below(16));
}

void Mutator::duplicate_line(std::string &text)
{
    const std::vector<Line> lines = lines_of(text);
    if (lines.empty()) {
        return;
    }
    const Line line = lines[below(static_cast<uint32_t>(lines.size()))];
    const std::string copy = text.substr(line.start, line.length);
    uint32_t copies = chance(8) ? 1 + below(3000) : 1;  // sometimes very many
    const size_t byte_limit = 1u << 21;
    // The copies are capped near 2 MiB. For example, a 1000-byte line drawn 3000 times would be
    // 3,000,000 bytes, so copies becomes 2097152 / 1001 + 1 = 2096.
    if (copy.size() * copies > byte_limit) {
        copies = static_cast<uint32_t>(byte_limit / (copy.size() + 1)) + 1;
    }
    std::string block;
    for (uint32_t i = 0; i < copies; ++i) {
        block += copy;
    }
    // The copies are inserted before the line, so the original line stays too.
    text.insert(line.start, block);
}

// Repeats a run of whole lines (a record or several) up to a few thousand
// times: many models, textures, levels or nested blocks.
void Mutator::repeat_lines(std::string &text)
{
    const std::vector<Line> lines = lines_of(text);
    if (lines.empty()) {
        return;
    }
    const size_t first = below(static_cast<uint32_t>(lines.size()));
    // The run ends within 12 lines of its first line and inside the text.
    const size_t last = first + below(std::min<uint32_t>(12, uint32_t(lines.size() - first)));
    const size_t start = lines[first].start;
    const std::string block = text.substr(start, lines[last].start + lines[last].length - start);
    const uint32_t repeats[] = {
        2, 10, QX_MAX_MODELS - 1, QX_MAX_MODELS, QX_MAX_MODELS + 1, QX_LEVEL_STACK_SIZE, 3100};
    uint32_t count = repeats[below(sizeof repeats / sizeof repeats[0])];
    const size_t byte_limit = 1u << 22;
    // The same cap as in duplicate_line, at 4 MiB.
    if (block.size() * count > byte_limit) {
        count = static_cast<uint32_t>(byte_limit / (block.size() + 1)) + 1;
    }
    std::string copies;
    copies.reserve(block.size() * count);
    for (uint32_t i = 0; i < count; ++i) {
        copies += block;
    }
    text.insert(start, copies);
}

void Mutator::erase_line(std::string &text)
{
    const std::vector<Line> lines = lines_of(text);
    if (lines.empty()) {
        return;
    }
    const Line line = lines[below(static_cast<uint32_t>(lines.size()))];
    text.erase(line.start, line.length);
}

void Mutator::swap_lines(std::string &text)
{
    const std::vector<Line> lines = lines_of(text);
    if (lines.size() < 2) {
        return;
    }
    size_t a = below(static_cast<uint32_t>(lines.size()));
    size_t b = below(static_cast<uint32_t>(lines.size()));
    if (a == b) {
        return;
    }
    if (a > b) {
        std::swap(a, b);
    }
    const std::string first = text.substr(lines[a].start, lines[a].length);
    const std::string second = text.substr(lines[b].start, lines[b].length);
    // The later line is replaced first. Replacing the earlier one first would shift lines[b].start
    // whenever the two lengths differ.
    text.replace(lines[b].start, lines[b].length, first);
    text.replace(lines[a].start, lines[a].length, second);
}

void Mutator::truncate(std::string &text)
{
    // The text is cut to any length, from empty to unchanged.
    text.resize(below(static_cast<uint32_t>(text.size() + 1)));
}

// Replaces one run of number characters (a count, coordinate, index, flag,
// level number...) with an extreme or broken number.
void Mutator::replace_number(std::string &text)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < text.size();) {
        // A run starts at a digit, or at '-' or '.' directly before a digit. A lone '-' therefore
        // starts no run.
        if (std::isdigit(static_cast<unsigned char>(text[i])) ||
            ((text[i] == '-' || text[i] == '.') && i + 1 < text.size() &&
             std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t end = i;
            while (end < text.size() && is_number_byte(text[end])) {
                ++end;
            }
            runs.emplace_back(i, end - i);
            i = end;
        } else {
            ++i;
        }
    }
    if (runs.empty()) {
        return;
    }
    const auto run = runs[below(static_cast<uint32_t>(runs.size()))];
    // The extreme number may be "", which deletes the run.
    text.replace(run.first, run.second, extreme_number());
}

void Mutator::insert_long_line(std::string &text)
{
    const std::vector<Line> lines = lines_of(text);
    // The line is inserted at the start of a random line, or at offset 0 for an empty text.
    const size_t at = lines.empty() ? 0 : lines[below(static_cast<uint32_t>(lines.size()))].start;
    // Around the readers' buffer sizes: names, words, record lines, texts.
    const size_t lengths[] = {QX_HEADER_WORD_SIZE - 1,
                              QX_HEADER_WORD_SIZE,
                              QX_NAME_SIZE - 1,
                              QX_NAME_SIZE,
                              QX_IMPORT_BASE_PATH_SIZE,
                              999,
                              1000,
                              QX_LINE_SIZE - 1,
                              QX_LINE_SIZE,
                              9000,
                              40000};
    const size_t length = lengths[below(sizeof lengths / sizeof lengths[0])];
    std::string line;
    // Either one letter repeated, or digits with a space at every seventh place, such as "123456
    // 123456 ".
    if (chance(2)) {
        line.assign(length, static_cast<char>('a' + below(26)));  // one long word
    } else {
        for (size_t i = 0; i < length; ++i) {
            line += (i % 7 == 6) ? ' ' : static_cast<char>('0' + below(10));
        }
    }
    if (!tags_.empty() && chance(3)) {
        line = tags_[below(static_cast<uint32_t>(tags_.size()))] + line;
    }
    // Without the CR LF, the long line runs into the line that follows it.
    text.insert(at, line + (chance(4) ? "" : "\r\n"));
}

// Drops a CR or an LF, or turns every CR LF into a bare LF.
void Mutator::change_line_end(std::string &text)
{
    if (chance(6)) {
        std::string bare;
        for (size_t i = 0; i < text.size(); ++i) {
            // Removes each CR that directly precedes an LF. A lone CR is kept.
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                bare += text[i];
            }
        }
        text = bare;
        return;
    }
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            ends.push_back(i);
        }
    }
    if (ends.empty()) {
        return;
    }
    // Removes one CR or LF chosen at random.
    text.erase(ends[below(static_cast<uint32_t>(ends.size()))], 1);
}

void Mutator::insert_tag(std::string &text)
{
    if (tags_.empty()) {
        return;
    }
    const std::vector<Line> lines = lines_of(text);
    const size_t at = lines.empty() ? 0 : lines[below(static_cast<uint32_t>(lines.size()))].start;
    std::string tag = tags_[below(static_cast<uint32_t>(tags_.size()))];
    if (!tag.empty() && tag.back() == ':') {
        // A tag ending in ':' is completed with a number and ']'.
        tag += chance(3) ? extreme_number() + "]" : std::to_string(below(4)) + "]";
    }
    if (chance(4)) {
        tag = " " + tag;  // not at the start of its line
    }
    // The tag goes on its own CR LF line, ahead of the chosen line.
    text.insert(at, tag + "\r\n");
}

}  // namespace robustness
