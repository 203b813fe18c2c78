// A deterministic mutation engine for text files: each mutant is made from
// a seed file by a few random edits (bytes, lines, numbers, tags, line ends)
// drawn from a std::mt19937, so a case index reproduces its mutant exactly.
#ifndef TESTS_ROBUSTNESS_MUTATOR_H
#define TESTS_ROBUSTNESS_MUTATOR_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace robustness {

class Mutator {
  public:
    // tags: words the engine may put into the text (record tags and the like).
    Mutator(uint32_t seed, std::vector<std::string> tags);

    // 1 to max_edits random edits of text.
    std::string mutate(const std::string &text, int max_edits);
    // One edit, chosen at random.
    void edit(std::string &text);

    // A number in [0, n); n > 0. Modulo keeps it the same on every platform.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random_() % n); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
    // A text that stands where a number stood: extremes, non-numbers, huge
    // counts, exponents and plain small values.
    std::string extreme_number();

  private:
    struct Line {
        size_t start;
        size_t length;  // with its line end
    };
    std::vector<Line> lines_of(const std::string &text) const;

    void flip_bit(std::string &text);
    void replace_byte(std::string &text);
    void insert_bytes(std::string &text);
    void erase_bytes(std::string &text);
    void duplicate_line(std::string &text);
    void erase_line(std::string &text);
    void repeat_lines(std::string &text);
    void swap_lines(std::string &text);
    void truncate(std::string &text);
    void replace_number(std::string &text);
    void insert_long_line(std::string &text);
    void change_line_end(std::string &text);
    void insert_tag(std::string &text);

    std::mt19937 random_;
    std::vector<std::string> tags_;
};

}  // namespace robustness

#endif
