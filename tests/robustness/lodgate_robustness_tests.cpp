// The preview command over random scene shapes with random and mutated
// settings files. The visibility it leaves is checked against an independent
// walk of the same rules.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "mutator.h"
#include "robustness_support.h"

namespace robustness {
namespace {

// Case i uses seed base + i.
const uint32_t BASE_LOD_GATE_SEED = 6101;

// The names hit each category marker, plus case variants that match none ("propfast", "dmg"). The
// table ends with a null pointer, which leaves a child unnamed. The world's name is drawn with the
// last entry excluded.
const char *const NAMES[] = {"Tank",     "TankDmg",  "Damage_hull", "propFast",  "PropBent_2",
                             "propSoft", "SW_model", "SWDmg",       "[0]tank",   "",
                             "propfast", "dmg",      "hullSW",      "[3]Damage", nullptr};

// Distance texts for keys and settings include non-numbers, values outside float range, signed
// zero, a denormal and an empty string.
const char *const DISTANCES[] = {"0",      "1",  "50",    "50.0", "200",  "250",   "1e38",
                                 "3.4e38", "-1", "nan",   "inf",  "-inf", "10000", "1e39",
                                 "0.5",    "-0", "1e-45", "25.5", "abc",  ""};

// These defaults are the values a field keeps when sscanf stops before reaching it in
// expected_settings.
struct Settings {
    int software = 0, damaged = 0, undamaged = 1, props = 0;
    float distance = 1.0f;
};

// The rules of the preview, written afresh: the key at the very start of
// the data string, else 10000; categories by the first marker found.
float switch_distance(HostObject *mesh)
{
    // sscanf must match the literal "lodGate_2=" from the first character. " lodGate_2=5",
    // "LODGATE_2=5 level", no data, or "lodGate_2=abc" all give 10000. "lodGate_2=nan" gives NaN.
    const char *data = host_object_get_data(mesh);
    float distance = 0;
    if (data != nullptr && std::sscanf(data, "lodGate_2=%f", &distance) == 1) {
        return distance;
    }
    return 10000.0f;
}

int category_switch(const std::string &name, const Settings &s)
{
    // Damage is tested first, so "SWDmg" is damaged, not software. Matching is case-sensitive, so
    // "propfast" and "dmg" fall through to undamaged.
    if (name.find("Dmg") != std::string::npos || name.find("Damage") != std::string::npos) {
        return s.damaged;
    }
    if (name.find("propFast") != std::string::npos || name.find("PropBent") != std::string::npos ||
        name.find("propSoft") != std::string::npos) {
        return s.props;
    }
    if (name.find("SW") != std::string::npos) {
        return s.software;
    }
    return s.undamaged;
}

bool has_vertices(HostObject *object)
{
    return !standin::object_vertices(object).empty();
}

// A group has no vertices but has children. A mesh with children is not a group, and an empty
// object is neither.
bool is_group(HostObject *object)
{
    return !has_vertices(object) && !standin::object_children(object).empty();
}

// A visited object is first set visible, then hidden if it is named and its category switch is 0.
// Among mesh children, best is the smallest distance not below s.distance. Any mesh whose distance
// differs from best is hidden. For example, with distances 50, 200 and 250 and a setting of 100,
// best is 200. NaN distances are never best, and every NaN is hidden. If none qualifies, best
// stays 1e38.
void expected_walk(HostObject *object, const Settings &s, std::map<HostObject *, bool> &visible)
{
    visible[object] = true;
    const char *name = host_object_get_name(object);
    if (name != nullptr && category_switch(name, s) == 0) {
        visible[object] = false;
    }
    if (!is_group(object)) {
        return;
    }
    float best = 1e38f;
    for (HostObject *child : standin::object_children(object)) {
        if (!has_vertices(child)) {
            continue;
        }
        const float d = switch_distance(child);
        if (d < best && !(d < s.distance)) {
            best = d;
        }
    }
    for (HostObject *child : standin::object_children(object)) {
        if (has_vertices(child)) {
            if (switch_distance(child) != best) {
                visible[child] = false;
            }
        } else if (is_group(child)) {
            expected_walk(child, s, visible);
        }
    }
}

// Lists every object in pre-order, starting with the one given.
void collect(HostObject *object, std::vector<HostObject *> &all)
{
    all.push_back(object);
    for (HostObject *child : standin::object_children(object)) {
        collect(child, all);
    }
}

// A random tree: groups with meshes (with or without a key), empty objects,
// meshes that have children of their own, nested groups.
void add_random_children(Mutator &random, HostObject *parent, int depth)
{
    // Up to five children. Kinds 0 and 1 are meshes, 2 is an empty plain object, 3 is a group and
    // 4 is a group with a vertex. From depth 4 only kinds 0 to 2 are drawn, so nesting stops.
    const uint32_t children = random.below(6);
    for (uint32_t i = 0; i < children; ++i) {
        const char *name = NAMES[random.below(sizeof NAMES / sizeof NAMES[0])];
        const uint32_t kind = random.below(depth < 4 ? 5 : 3);
        HostObject *child = test_support::make_object(
            kind >= 3 ? HOST_OBJECT_GROUP : HOST_OBJECT_PLAIN, name, parent);
        if (kind <= 1 || kind == 4) {  // a mesh
            test_support::add_vertex(child, 0, 0, 0);
            // Of eight draws, five give a key with a random distance. One gives a leading space,
            // one gives the wrong case, and one sets no data.
            const uint32_t data = random.below(8);
            if (data < 5) {
                object_set_userdata(
                    child,
                    ("lodGate_2=" +
                     std::string(DISTANCES[random.below(sizeof DISTANCES / sizeof DISTANCES[0])]))
                        .c_str());
            } else if (data == 5) {
                object_set_userdata(child, " lodGate_2=5");
            } else if (data == 6) {
                object_set_userdata(child, "LODGATE_2=5 level");
            }
        }
        if (kind >= 3) {
            add_random_children(random, child, depth + 1);
        }
        object_set_visible(child, random.chance(4) ? 0 : 1);
    }
}

std::string settings_text(Mutator &random)
{
    auto flag = [&random]() {
        const char *const flags[] = {"0", "1", "-1", "2147483647", "00", "x"};
        return std::string(flags[random.below(sizeof flags / sizeof flags[0])]);
    };
    std::string text = "software " + flag() + " damaged " + flag() + " undamaged " + flag() +
                       " props " + flag() + " distance " +
                       DISTANCES[random.below(sizeof DISTANCES / sizeof DISTANCES[0])] + "\r\n";
    // Sometimes the well-formed settings line is mutated.
    if (random.chance(3)) {
        text = random.mutate(text, 3);
    }
    // A Ctrl-Z ends a text-mode read on Windows alone; keep the platforms alike.
    for (char &c : text) {
        if (c == '\x1a') {
            c = ' ';
        }
    }
    return text;
}

Settings expected_settings(const std::string &text)
{
    // sscanf stops at the first mismatch, and later fields keep their defaults. For example,
    // "software 1 damaged x ..." gives software 1, damaged 0, undamaged 1, props 0 and distance 1.
    Settings s;
    std::sscanf(text.c_str(), "software %d damaged %d undamaged %d props %d distance %f",
                &s.software, &s.damaged, &s.undamaged, &s.props, &s.distance);
    return s;
}

class LodGateRobustness : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("lodgate_2");
        std::filesystem::create_directories(temp_.path("plugins"));
        // The settings file is the test's; the script only has to be there.
        test_support::write_file(temp_.path("plugins/lodGate_2.tcl"), "set unused 0\n");
    }
    test_support::TempDir temp_;
};

TEST_F(LodGateRobustness, RandomScenesAndSettingsGiveTheVisibilityOfTheRules)
{
    const uint32_t k_lod_gate_seed = test_seed(BASE_LOD_GATE_SEED);
    const int cases = case_count(100);
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        // These tags are only inserted into settings text when that text is mutated.
        Mutator random(k_lod_gate_seed + uint32_t(index), {"software", "distance", "props"});
        HostObject *world = host_get_world();
        if (random.chance(3)) {
            // Subtracting 1 leaves out the trailing null name, so the world always gets a real
            // one.
            object_set_name(world, NAMES[random.below(sizeof NAMES / sizeof NAMES[0] - 1)]);
        }
        add_random_children(random, world, 0);
        const std::string settings = settings_text(random);
        CaseRecord record("lodgate", k_lod_gate_seed, index);
        record.add_file("lodGate_2.tmp", settings);
        test_support::write_file(temp_.path("lodGate_2.tmp"), settings);

        std::vector<HostObject *> all;
        collect(world, all);
        std::map<HostObject *, bool> expected;
        // Expected visibility starts at each object's current state. The walk overwrites only the
        // objects its rules decide.
        for (HostObject *object : all) {
            expected[object] = standin::object_visible(object);
        }
        expected_walk(world, expected_settings(settings), expected);

        const int descriptors = open_descriptor_count();
        {
            // The settings file is written in temp_, and the command runs with temp_ as its
            // working directory and with stdout captured. Both are restored when the block ends.
            test_support::WorkingDirectory in_temp(temp_.dir());
            test_support::StdoutCapture quiet;
            ASSERT_TRUE(standin::run_command("lodgate_plugin"));
        }
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        for (HostObject *object : all) {
            EXPECT_EQ(standin::object_visible(object), expected[object])
                << name_of(object) << " (id " << standin::object_id(object) << ") in\n"
                << standin::tree_text(world) << record.where();
        }
    }
}

}  // namespace
}  // namespace robustness
