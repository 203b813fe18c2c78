#include "test_support.h"

#include <unistd.h>

#if defined(_WIN32)
#include <io.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace test_support {

namespace fs = std::filesystem;

#if defined(_WIN32)
static const char *const MODULE_SUFFIX = ".dll";
#elif defined(__APPLE__)
static const char *const MODULE_SUFFIX = ".dylib";
#else
static const char *const MODULE_SUFFIX = ".so";
#endif

std::string plugin_path(const std::string &name)
{
    // On Linux, "mesh_writer" gives VELTARO_PLUGIN_DIR + "/mesh_writer.so"; the suffix comes from
    // the platform block above.
    return std::string(VELTARO_PLUGIN_DIR) + "/" + name + MODULE_SUFFIX;
}

void ensure_plugin_loaded(const std::string &name)
{
    std::string error;
    const bool loaded = standin::load_plugin(plugin_path(name), error);
    // A fatal assertion here returns only from this helper, so the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(loaded) << error;
}

namespace {

class HostWitness : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        standin::set_fault_mode(standin::FaultMode::record);
        // The result is dropped, so faults recorded between tests are not charged to this one.
        standin::take_host_faults();
    }
    // Runs before the result printer's OnTestEnd, so the failure is shown
    // with the test.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const std::string &fault : standin::take_host_faults()) {
            // One non-fatal failure per fault, so every leftover fault is named.
            ADD_FAILURE() << "host fault: " << fault;
        }
    }
};

}  // namespace

bool install_host_witness()
{
    // The function-local static runs the lambda once, although the header's inline constant calls
    // this from every translation unit; GoogleTest owns the appended listener.
    static const bool INSTALLED = [] {
        // Record mode is on from static initialisation, before the first OnTestStart sets it
        // again.
        standin::set_fault_mode(standin::FaultMode::record);
        ::testing::UnitTest::GetInstance()->listeners().Append(new HostWitness);
        return true;
    }();
    return INSTALLED;
}

void expect_file_registration(const FileRegistration &expected)
{
    const standin::Registration *made = standin::find_registration(expected.kind, expected.name);
    // Stops here on a missing registration, so made is never dereferenced when null.
    ASSERT_NE(made, nullptr) << expected.name;
    EXPECT_EQ(made->extension, expected.extension);
    EXPECT_EQ(made->description, expected.description);
    EXPECT_EQ(made->text, expected.text);
    // Guards the cast to size_t; at() still throws if the index is past the loaded plugins.
    ASSERT_GE(made->plugin, 0);
    EXPECT_STREQ(standin::plugins().at(static_cast<size_t>(made->plugin)).about(), expected.about);
}

std::string test_data_path(const std::string &name)
{
    return std::string(VELTARO_TEST_DATA_DIR) + "/" + name;
}

#if defined(_WIN32)
// The C runtime's descriptors (fopen takes one per file), which the
// deliverables share with the host through msvcrt.dll.
int open_descriptor_count()
{
    const int descriptor_limit = 2048;  // msvcrt's
    int count = 0;
    for (int fd = 0; fd < descriptor_limit; ++fd) {
        // _get_osfhandle gives -1 for a descriptor that is not open.
        if (_get_osfhandle(fd) != -1) {
            ++count;
        }
    }
    return count;
}
#else
int open_descriptor_count()
{
    std::error_code failure;
    std::filesystem::directory_iterator entries("/proc/self/fd", failure);
    // Where /proc/self/fd cannot be listed, the count is unknown and -1 is returned.
    if (failure) {
        return -1;
    }
    int count = 0;
    for (const auto &entry : entries) {
        (void)entry;
        ++count;
    }
    return count;
}
#endif

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing or unreadable file reads the same as an empty one.
        return "";
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool file_exists(const std::string &path)
{
    std::error_code failure;
    // The error_code overload answers false on a filesystem error instead of throwing.
    return fs::exists(path, failure);
}

void write_file(const std::string &path, const std::string &bytes)
{
    // Binary mode keeps the C runtime from turning LF into CR LF, which the line-ending checks
    // depend on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string crlf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // An LF already preceded by CR still gains another: "a\r\n" becomes "a\r\r\n".
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Splits bytes at each CR LF into lines (when lines is not null) as far as
// they are sound; returns the first fault, or "".
static std::string split_crlf(const std::string &bytes, std::vector<std::string> *lines)
{
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            // For "a\r\nb", "a" is kept and the fault names "b"; empty bytes give no lines and no
            // fault.
            return "no CR LF at the end of: " + bytes.substr(start, 80);
        }
        const std::string line = bytes.substr(start, end - start);
        // For "a\nb\r\n" the line "a\nb" holds a bare LF and is the fault.
        if (line.find_first_of("\r\n") != std::string::npos) {
            return "a bare CR or LF in: " + line.substr(0, 80);
        }
        if (lines != nullptr) {
            lines->push_back(line);
        }
        start = end + 2;
    }
    return "";
}

std::string crlf_fault(const std::string &bytes)
{
    return split_crlf(bytes, nullptr);
}

std::vector<std::string> crlf_lines(const std::string &bytes)
{
    std::vector<std::string> lines;
    // On a fault, the lines before the offending one are still returned.
    const std::string fault = split_crlf(bytes, &lines);
    if (!fault.empty()) {
        ADD_FAILURE() << fault;
    }
    return lines;
}

TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("veltaro-test-" + std::to_string(random()));
        std::error_code failure;
        // create_directory answers false without an error when the name already exists, so the
        // loop draws another number; any other error throws.
        if (fs::create_directory(candidate, failure)) {
            dir_ = candidate.string();
            return;
        }
        if (failure) {
            throw fs::filesystem_error("cannot make a temporary directory", candidate, failure);
        }
    }
}

TempDir::~TempDir()
{
    std::error_code failure;
    // Errors are swallowed so the destructor cannot throw.
    fs::remove_all(dir_, failure);
}

WorkingDirectory::WorkingDirectory(const std::string &dir) : previous_(fs::current_path().string())
{
    // Throws on failure; previous_ is then unused because the destructor does not run.
    fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code failure;
    fs::current_path(previous_, failure);
}

namespace {

// Live captures, innermost last: each saves the descriptor that the one
// before it (or the process) had on standard output.
struct Capture {
    int saved_fd = -1;
    std::FILE *file = nullptr;
};
// Live captures in start order.
std::vector<Capture> captures;

#if defined(_WIN32)
// msvcrt's tmpfile makes its file in the root folder of the current drive,
// where a user may not write; this one goes in the temporary folder and is
// deleted when closed.
std::FILE *open_capture_file()
{
    std::random_device seed;
    const fs::path path = fs::temp_directory_path() / ("veltaro-stdout-" + std::to_string(seed()));
    return _wfopen(path.c_str(), L"w+bD");
}
#else
std::FILE *open_capture_file()
{
    return std::tmpfile();
}
#endif

}  // namespace

StdoutCapture::StdoutCapture()
{
    // Output buffered before the capture goes to the earlier destination, not into the capture.
    std::fflush(stdout);
    Capture capture;
    capture.file = open_capture_file();
    // Saves the present standard output only when there is a file to redirect to.
    capture.saved_fd = capture.file ? dup(STDOUT_FILENO) : -1;
    // Any partial setup is undone, and active_ is cleared so text() returns "" and the destructor
    // does nothing.
    if (capture.saved_fd < 0 || dup2(fileno(capture.file), STDOUT_FILENO) < 0) {
        if (capture.saved_fd >= 0) {
            close(capture.saved_fd);
        }
        if (capture.file) {
            std::fclose(capture.file);
        }
        ADD_FAILURE() << "cannot capture standard output";
        active_ = false;
        return;
    }
    captures.push_back(capture);
}

StdoutCapture::~StdoutCapture()
{
    // Ends an unread capture so standard output is restored; the text is dropped.
    text();
}

std::string StdoutCapture::text()
{
    if (!active_) {
        // Later calls return the same text.
        return text_;
    }
    active_ = false;
    // Pushes buffered output into the capture file before the descriptor is switched back.
    std::fflush(stdout);
    const Capture capture = captures.back();  // captures end innermost first
    captures.pop_back();
    dup2(capture.saved_fd, STDOUT_FILENO);
    close(capture.saved_fd);
    // Writing left the position at the end of the file; reading starts from the beginning.
    std::rewind(capture.file);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, capture.file)) > 0) {
        text_.append(buffer, got);
    }
    std::fclose(capture.file);
    return text_;
}

std::string text_or_null(const char *text)
{
    // A real text "<null>" reads the same as a null pointer.
    return text != nullptr ? std::string(text) : std::string("<null>");
}

std::string name_of(HostObject *object)
{
    return text_or_null(host_object_get_name(object));
}

std::string data_of(HostObject *object)
{
    return text_or_null(host_object_get_data(object));
}

std::string url_of(HostObject *object)
{
    return text_or_null(host_object_get_url(object));
}

HostObject *make_object(int type, const char *name, HostObject *parent)
{
    // A null name leaves the host's default name in place, and a null parent leaves the object
    // unattached.
    HostObject *object = new_object(type);
    if (!object) {
        return nullptr;
    }
    if (name) {
        object_set_name(object, name);
    }
    if (parent) {
        object_add_child(parent, object);
    }
    return object;
}

HostVertex *add_vertex(HostObject *object, float x, float y, float z)
{
    HostPoint point{x, y, z};
    return object_add_new_vertex(object, &point);
}

HostSurface *add_surface(HostObject *object, const std::vector<int> &corners,
                         const std::vector<float> &u, const std::vector<float> &v,
                         int palette_index)
{
    HostSurface *surface = new_surface();
    for (size_t i = 0; i < corners.size(); ++i) {
        HostVertex *vertex = host_object_get_vertex_at_index(object, corners[i]);
        EXPECT_NE(vertex, nullptr) << "no vertex " << corners[i];
        // Corners beyond the ends of u or v get texture coordinate 0.
        surface_add_vertex(surface, vertex, i < u.size() ? u[i] : 0.0f, i < v.size() ? v[i] : 0.0f);
    }
    surface_set_col(surface, palette_index);
    object_add_surface(object, surface);
    return surface;
}

}  // namespace test_support
