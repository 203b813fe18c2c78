// What the QX importer tests share: QX and LOD mesh fixtures written with
// CR LF line ends into a temporary directory, the importer called as the
// host calls it, and readable views of the objects it returns.
#ifndef TESTS_QX_READER_QX_READER_FIXTURE_H
#define TESTS_QX_READER_QX_READER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lod_files.h"
#include "test_support.h"

namespace qx_test {

// A header as the writer copies it out of its holder (LF; crlf() on write).
const char *const HEADER = "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n";

const char *const IDENTITY_URL = "1.000000000 0.0000000000 0.0000000000 0.0000000000 "
                                 "0.0000000000 1.000000000 0.0000000000 0.0000000000 "
                                 "0.0000000000 0.0000000000 1.000000000 0.0000000000 "
                                 "0.0000000000 0.0000000000 0.0000000000 1.000000000";

// A [Model] record with up to five level numbers (the rest -1) and a parts number.
std::string model(const std::string &name, const std::vector<int> &levels = {}, int parts = -1);

using test_support::data_of;
using test_support::lod_file;
using test_support::name_of;
using test_support::url_of;

// One triangle: vertices (0,0,0), (1,0,0), (0,1,0), texture_index 0 (LF;
// crlf() on write).
std::string triangle_lod_file();

// The sixteen numbers of an object URL text.
std::vector<float> url_matrix(HostObject *object);
// Names of the subtree below object: "a{b c} d" lists a with its children
// b and c, then d.
std::string tree_names(HostObject *object);
// The holder objects under the world with that name, in order.
std::vector<HostObject *> world_holders(const char *name);

class QxReader : public test_support::HostTest {
  protected:
    void SetUp() override;

    // Writes text into the temporary directory with every LF made CR LF.
    std::string write_crlf(const std::string &name, const std::string &text);
    // kHeader, then the records.
    std::string write_qx(const std::string &name, const std::string &records);
    // Calls the registered importer callback; the result is not taken over.
    HostObject *import(const std::string &path);

    test_support::TempDir temp_;
};

}  // namespace qx_test

#endif
