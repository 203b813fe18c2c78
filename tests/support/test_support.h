// Helpers shared by the test executables, each of which is a stand-in host.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_H
#define TESTS_SUPPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin_host.h"

namespace test_support {

// Path of a built deliverable, by its name ("mesh_writer").
std::string plugin_path(const std::string &name);
// Loads the deliverable once per test executable (later calls do nothing);
// fails the test when it cannot be loaded.
void ensure_plugin_loaded(const std::string &name);
// Path of a file under tests/data.
std::string test_data_path(const std::string &name);

// The number of open file descriptors of the process (the C runtime's on
// Windows, which the deliverables share with the host); -1 where unknown.
int open_descriptor_count();

std::string read_file(const std::string &path);  // bytes; "" when missing
bool file_exists(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
// Every LF becomes CR LF (for expected file contents written with LF).
std::string crlf(const std::string &text);
// Empty when every line of bytes ends in CR LF and no bare CR or LF stands
// in it; else the first offending line.
std::string crlf_fault(const std::string &bytes);
// The lines of bytes, each without its CR LF; fails the test, naming the
// offending line, when crlf_fault finds one.
std::vector<std::string> crlf_lines(const std::string &bytes);

// A fresh directory under the system's temporary directory, removed with its
// contents at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

// Runs the test body's host calls with the process working directory set to
// dir, restoring it afterwards.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::string &dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

  private:
    std::string previous_;
};

// Captures what the deliverables print on standard output (flushes first).
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    std::string text();  // ends the capture and returns what was printed

  private:
    bool active_ = true;
    std::string text_;
};

// Skips the running test, with the host's reason, when the stand-in host has
// no Tcl interpreter (the Windows build). For a test body or SetUp.
#define SKIP_WITHOUT_TCL()                                                                         \
    do {                                                                                           \
        const std::string tcl_missing_ = standin::tcl_unavailable_reason();                        \
        if (!tcl_missing_.empty())                                                                 \
            GTEST_SKIP() << tcl_missing_;                                                          \
    } while (0)

// Every test of a test executable runs with the host recording its faults
// (standin::FaultMode::record): a test ends failed, each fault named, unless
// it has taken the faults it expects with standin::take_host_faults().
bool install_host_witness();
inline const bool HOST_WITNESS_INSTALLED = install_host_witness();

// Fixture: a fresh scene for every test.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override { standin::reset_scene(); }
};

// Checks the file exporter or importer registered under name, its texts, and
// the About text of the deliverable that registered it.
struct FileRegistration {
    standin::RegistrationKind kind;
    const char *name;
    const char *extension;
    const char *description;
    const char *text;
    const char *about;
};
void expect_file_registration(const FileRegistration &expected);

// An object's name, data string and URL text, "<null>" where it has none.
std::string text_or_null(const char *text);
std::string name_of(HostObject *object);
std::string data_of(HostObject *object);
std::string url_of(HostObject *object);

// Scene building shortcuts over the host interface.
HostObject *make_object(int type, const char *name, HostObject *parent);
HostVertex *add_vertex(HostObject *object, float x, float y, float z);
// A surface with the given corners (vertex indices) and texture coordinates.
HostSurface *add_surface(HostObject *object, const std::vector<int> &corners,
                         const std::vector<float> &u, const std::vector<float> &v,
                         int palette_index);

}  // namespace test_support

#endif
