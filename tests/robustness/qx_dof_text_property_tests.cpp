// Comments of DOF lines of every form, up to the longest text a model holds,
// through import, export and import again: a comment that fits its model
// as it stands in the file imports, and the export of what the import gave
// either reads back to the same lines or is refused with a dialog that
// names the model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "qx_format.h"
#include "robustness_support.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;

// Each case builds one QX file and round-trips it. The file's comment is made of random DOF lines
// and plain lines, grown until the next line would pass the model's text limit. It may carry a
// rotation-and-offset matrix, and its model "m" has level 1 or -1. A small LOD mesh sits beside
// it. The file is imported and the model group's name and data are kept, then the world is
// exported. Either the export is refused with one dialog naming '[0]m', or the exported file is
// imported again and its model text is compared line by line, with DOF numbers held to a
// tolerance.
const uint32_t BASE_DOF_TEXT_SEED = 1812;
// What the importer takes for a model's text: "[Comment]\n", the comment
// and "#\n" within its text buffer.
const size_t LONGEST_COMMENT =
    size_t(QX_MODEL_TEXT_SIZE - 1) - (sizeof "[Comment]\n" - 1) - (sizeof "#\n" - 1);

// Integers through modulo, so that a seed gives the same case everywhere.
uint32_t below(std::mt19937 &random, uint32_t n)
{
    // n must be above zero, and every caller here passes a positive constant or the size of a
    // nonempty list.
    return static_cast<uint32_t>(random() % n);
}

std::string pick(std::mt19937 &random, const std::vector<std::string> &texts)
{
    return texts[below(random, static_cast<uint32_t>(texts.size()))];
}

// A rotate line gets eight comma-separated numbers and a translate line five, drawn from typed
// forms such as ".5", "+1" and "1e1". One of seven tails follows: the name in parentheses, the
// name after two spaces or one, no name, a ninth number, an extra parenthesized word, or nothing,
// which leaves the line unclosed. Index 3 might give "(dofTranslate 0,.5,+1,7,-2 (j3))".
std::string dof_line(std::mt19937 &random, int index)
{
    static const std::vector<std::string> NUMBERS = {"0",   "1",   "-1",    "2",      "-2",
                                                     "0.5", "1.5", "-0.25", ".5",     "+1",
                                                     "1e1", "3.0", "0.1",   "-0.375", "7"};
    const bool rotate = below(random, 2) == 0;
    std::string line = rotate ? "(dofRotate " : "(dofTranslate ";
    for (int i = 0; i < (rotate ? 8 : 5); ++i) {
        line += (i > 0 ? "," : "") + pick(random, NUMBERS);
    }
    const std::string name = "j" + std::to_string(index);
    return line + pick(random, {" (" + name + "))", "  " + name + ")", " " + name + ")", " )",
                                ",9 (" + name + "))", " (a) " + name + ")", ""});
}

// Counts '(' as +1 and ')' as -1 over the whole text and clamps a negative total to zero, so "(a
// (b)" gives 1 and ")" gives 0. The comment-size check charges each unclosed '(' as one more
// character.
size_t open_parentheses_left(const std::string &text)
{
    long open = 0;
    for (char c : text) {
        open += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    return open > 0 ? size_t(open) : 0;
}

// A DOF line's keyword, numbers and the rest of the line, the rest in the
// form the importer gives an exported name ("  j)" reads as " (j))").
struct DofParts {
    std::string keyword;
    std::vector<double> numbers;
    std::string rest;
};

// Returns false for a line that starts with neither keyword, leaving parts untouched. Otherwise it
// reads exactly eight or five numbers with strtod, stepping over one separator character after
// each number but the last. Whatever follows the last number becomes rest.
bool split_dof_line(const std::string &line, DofParts &parts)
{
    const bool rotate = line.compare(0, 11, "(dofRotate ") == 0;
    if (!rotate && line.compare(0, 14, "(dofTranslate ") != 0) {
        return false;
    }
    parts.keyword = rotate ? "(dofRotate" : "(dofTranslate";
    // The keyword is stored without its trailing space, so the +1 steps past that space to the
    // first number.
    const char *at = line.c_str() + parts.keyword.size() + 1;
    for (int i = 0; i < (rotate ? 8 : 5); ++i) {
        char *end = nullptr;
        parts.numbers.push_back(std::strtod(at, &end));
        at = end + (i < (rotate ? 7 : 4) ? 1 : 0);
    }
    parts.rest = at;
    const size_t n = parts.rest.size();
    // Only a rest of two spaces, text and a closing ')' is rewritten: "  j0)" becomes " (j0))",
    // matching what a re-import of the exported name gives.
    if (n >= 3 && parts.rest.compare(0, 2, "  ") == 0 && parts.rest[n - 1] == ')') {
        parts.rest = " (" + parts.rest.substr(2) + ")";
    }
    return true;
}

// Returns "" when both texts agree line by line; otherwise it returns a message about the first
// differing, missing or extra line. Non-DOF lines must match exactly. A DOF line must match
// keyword and rest and have each number close enough. Equal keywords imply equal number counts, so
// the index loop stays in range.
std::string data_differences(const std::string &first, const std::string &second)
{
    std::istringstream a(first), b(second);
    std::string line_a, line_b;
    while (std::getline(a, line_a)) {
        if (!std::getline(b, line_b)) {
            return "a line less: " + line_a;
        }
        DofParts dof_a, dof_b;
        if (!split_dof_line(line_a, dof_a)) {
            if (line_a != line_b) {
                return line_a + " became " + line_b;
            }
            continue;
        }
        bool same = split_dof_line(line_b, dof_b) && dof_a.keyword == dof_b.keyword &&
                    dof_a.rest == dof_b.rest;
        for (size_t i = 0; same && i < dof_a.numbers.size(); ++i) {
            // The tolerance is 1e-3 plus 1e-5 of the first value's size: for 1.5 the numbers may
            // differ by up to 0.001015.
            same = std::fabs(dof_a.numbers[i] - dof_b.numbers[i]) <=
                   1e-3 + 1e-5 * std::fabs(dof_a.numbers[i]);
        }
        if (!same) {
            return line_a + " became " + line_b;
        }
    }
    return std::getline(b, line_b) ? "a line more: " + line_b : "";
}

class QxDofText : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("qx_reader");
        test_support::ensure_plugin_loaded("qx_writer");
    }

    // Returns the first world child whose name starts with "[0]", or nullptr when there is none.
    HostObject *model_group()
    {
        for (HostObject *child : standin::object_children(host_get_world())) {
            if (starts_with(name_of(child), "[0]")) {
                return child;
            }
        }
        return nullptr;
    }

    test_support::TempDir temp_;
};

TEST_F(QxDofText, CommentsThatFitTheirModelImportAndComeBack)
{
    const uint32_t seed = test_seed(BASE_DOF_TEXT_SEED);
    const int cases = case_count(20);
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        // Each case seeds its own generator from the test seed plus its index, so one case
        // reproduces without running those before it.
        std::mt19937 random(seed + uint32_t(index));
        CaseRecord record("qx_dof_text", seed, index);

        // Without a transform the comment may fill its model; a transform
        // writes numbers longer than typed ones, so its comments are shorter.
        std::string transform;
        if (below(random, 2) == 0) {
            // The angle runs from 0 to 5.9 radians in steps of 0.1, and the matrix rotates about z
            // with whole-number offsets from 0 to 8, the z offset negated.
            const double angle = 0.1 * below(random, 60);
            char text[256];
            std::snprintf(text, sizeof text,
                          "[Matrix]\n%.9g %.9g 0 0\n%.9g %.9g 0 0\n0 0 1 0\n%u %u -%u 1\n",
                          std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle),
                          below(random, 9), below(random, 9), below(random, 9));
            transform = text;
        }
        const size_t longest = transform.empty() ? LONGEST_COMMENT : 3000;
        std::string comment;
        // Lines are appended one by one, one in five of them plain. The first line that would take
        // length plus unclosed parentheses past the limit is dropped and ends the loop, so the
        // comment always stays within it.
        for (int line = 0;; ++line) {
            const std::string next = below(random, 5) == 0
                                         ? "plain text " + std::to_string(line) + "\n"
                                         : dof_line(random, line) + "\n";
            const std::string longer = comment + next;
            if (longer.size() + open_parentheses_left(longer) > longest) {
                break;
            }
            comment = longer;
        }
        const bool mesh = below(random, 2) == 0;
        const std::string dir = temp_.path("case");
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The model is named "m", which is why a refusal dialog must name '[0]m'.
        const std::string qx =
            test_support::crlf("[FileHeader]\n1 ; major\n0 ; minor\nDOF\n[Comment]\n" + comment +
                               "#\n" + transform + "[Model]\nm\n" + (mesh ? "1" : "-1") +
                               " ; level\n-1\n-1\n-1\n-1\n-1 ; no Parts specified\n");
        record.add_file("d.qx", qx);
        test_support::write_file(dir + "/d.qx", qx);
        test_support::write_file(dir + "/d001.lod",
                                 test_support::crlf("1 LODShape\n1\n100.0\n3\n"
                                                    "1 0 0 0 0 0 0 0\n2 1 0 0 0 0 0 0\n1 2 1 0 0 "
                                                    "0 0 0\n1\n0888 0 3 10 00 0 0 1 0 1 2\n"));

        HostObject *root = import_file("QX", dir + "/d.qx");
        ASSERT_NE(root, nullptr) << record.where();
        standin::take_over_imported(root);
        ASSERT_NE(model_group(), nullptr) << record.where();
        // The name line makes the group's name part of the comparison, checked exactly since it is
        // not a DOF line.
        const std::string first =
            name_of(model_group()) + "\n" + host_object_get_data(model_group());

        const std::string out = temp_.path("out");
        fs::remove_all(out);
        fs::create_directories(out);
        const int exported = export_file("QX", out + "/e.qx", host_get_world());
        // An export result of 0 counts as a refusal: exactly one dialog is required, it must name
        // the model, and the case ends without a second import.
        if (exported == 0) {
            ASSERT_EQ(standin::dialogs().size(), 1u) << record.where();
            EXPECT_NE(standin::dialogs()[0].find("'[0]m'"), std::string::npos)
                << standin::dialogs()[0] << "; " << record.where();
            continue;
        }
        EXPECT_TRUE(standin::dialogs().empty())
            << standin::dialogs().front() << "; " << record.where();
        record.add_file("e.qx", test_support::read_file(out + "/e.qx"));
        // The scene is reset first so that model_group finds the re-imported group rather than the
        // first one.
        standin::reset_scene();
        root = import_file("QX", out + "/e.qx");
        ASSERT_NE(root, nullptr) << record.where();
        standin::take_over_imported(root);
        ASSERT_NE(model_group(), nullptr) << record.where();
        const std::string second =
            name_of(model_group()) + "\n" + host_object_get_data(model_group());
        EXPECT_EQ(data_differences(first, second), "") << record.where();
    }
}

}  // namespace
}  // namespace robustness
