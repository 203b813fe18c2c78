/*
 * Builds QX text for the importer tests and turns the objects the importer returns into strings
 * that can be compared. Fixture text is written with LF line ends and becomes CR LF on write.
 * import() finds the registered QX importer and calls it with a path. tree_names and world_holders
 * then read the resulting objects through standin.
 */
#include "qx_reader_fixture.h"

#include <sstream>

namespace qx_test {

std::string model(const std::string &name, const std::vector<int> &levels, int parts)
{
    std::string text = "[Model]\n" + name + "\n";
    // Exactly five level lines always follow the name, unused ones as -1, then the parts number;
    // any levels past the fifth are dropped.
    for (size_t slot = 0; slot < 5; ++slot) {
        if (slot < levels.size()) {
            text += std::to_string(levels[slot]) + " ; level\n";
        } else {
            text += "-1 ; no LOD specified\n";
        }
    }
    text += std::to_string(parts) + " ; Parts number\n";
    return text;
}

std::string triangle_lod_file()
{
    return lod_file("250.000000", {"0 0 0 0 0 0 0 0", "1 0 0 0 0 0 1 0", "0 1 0 0 0 0 0 1"},
                    {"0888 0 3 10 90 0 0 1 0 1 2 "}, test_support::LF);
}

std::vector<float> url_matrix(HostObject *object)
{
    std::istringstream in(url_of(object));
    std::vector<float> matrix;
    float value;
    // Reading stops at the first word that does not parse as a number, so a short URL text gives
    // fewer than sixteen values.
    while (in >> value) {
        matrix.push_back(value);
    }
    return matrix;
}

std::string tree_names(HostObject *object)
{
    std::string text;
    for (HostObject *child : standin::object_children(object)) {
        if (!text.empty()) {
            text += " ";
        }
        text += name_of(child);
        if (!standin::object_children(child).empty()) {
            // Braces are added only for a child that has children, so a leaf never shows empty
            // braces.
            text += "{" + tree_names(child) + "}";
        }
    }
    return text;
}

std::vector<HostObject *> world_holders(const char *name)
{
    std::vector<HostObject *> holders;
    for (HostObject *child : standin::object_children(host_get_world())) {
        if (name_of(child) == name) {
            holders.push_back(child);
        }
    }
    return holders;
}

void QxReader::SetUp()
{
    HostTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test_support::ensure_plugin_loaded("qx_reader"));
}

std::string QxReader::write_crlf(const std::string &name, const std::string &text)
{
    const std::string path = temp_.path(name);
    test_support::write_file(path, test_support::crlf(text));
    return path;
}

std::string QxReader::write_qx(const std::string &name, const std::string &records)
{
    return write_crlf(name, HEADER + records);
}

HostObject *QxReader::import(const std::string &path)
{
    const standin::Registration *importer =
        standin::find_registration(standin::RegistrationKind::importer, "QX");
    // ADD_FAILURE does not stop the test; the null result then makes the caller's ASSERT_NE fail.
    if (importer == nullptr || importer->importer == nullptr) {
        ADD_FAILURE() << "no QX importer registered";
        return nullptr;
    }
    return standin::call_importer("QX", path.c_str());
}

}  // namespace qx_test
