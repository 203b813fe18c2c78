#include "lodgate_2.h"

#include <cstdio>
#include <cstring>

#include "lod_mesh.h"
#include "plugin_frame.h"

/* Both relative to the host's working directory; the host takes the
 * backslashes as the separators they are on its own platform. */
static const char LODGATE_SCRIPT_PATH[] = ".\\plugins\\lodGate_2.tcl";
static const char LODGATE_SETTINGS_PATH[] = "lodGate_2.tmp";

/* Where the choice of a group's mesh distance starts: above any real one. */
static const float LODGATE_NO_SELECTION = 1e38f;

typedef enum NameCategory {
    CATEGORY_DAMAGED,
    CATEGORY_PROPS,
    CATEGORY_SOFTWARE,
    CATEGORY_UNDAMAGED
} NameCategory;

/* In test order: the first marker found in a name decides its category. */
static const struct {
    const char *marker;
    NameCategory category;
} CATEGORY_MARKERS[] = {
    {"Dmg", CATEGORY_DAMAGED},    {"Damage", CATEGORY_DAMAGED}, {"propFast", CATEGORY_PROPS},
    {"PropBent", CATEGORY_PROPS}, {"propSoft", CATEGORY_PROPS}, {"SW", CATEGORY_SOFTWARE},
};

static int is_group(const ObjectContents *contents)
{
    return contents->vertex_count == 0 && contents->child_count > 0;
}

static int is_mesh(const ObjectContents *contents)
{
    return contents->vertex_count != 0;
}

static NameCategory name_category(const char *name)
{
    for (size_t i = 0; i < sizeof CATEGORY_MARKERS / sizeof CATEGORY_MARKERS[0]; ++i) {
        if (strstr(name, CATEGORY_MARKERS[i].marker) != nullptr) {
            return CATEGORY_MARKERS[i].category;
        }
    }
    return CATEGORY_UNDAMAGED;
}

static int category_switch(NameCategory category, const LodGateSettings *settings)
{
    switch (category) {
    case CATEGORY_DAMAGED: return settings->damaged;
    case CATEGORY_PROPS: return settings->props;
    case CATEGORY_SOFTWARE: return settings->software;
    case CATEGORY_UNDAMAGED: break;
    }
    return settings->undamaged;
}

static float mesh_switch_distance(HostObject *mesh)
{
    return lod_switch_distance_of(host_object_get_data(mesh));
}

/* The smallest level-switch distance of the group's meshes that is not below
 * the viewing distance; LODGATE_NO_SELECTION when none qualifies. */
static float selected_switch_distance(HostList *children, float distance)
{
    float best = LODGATE_NO_SELECTION;
    for (HostList *node = children; node != nullptr; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        ObjectContents contents = plugin_read_contents(child);
        if (is_mesh(&contents)) {
            float d = mesh_switch_distance(child);
            if (d < best && !(d < distance)) {
                best = d;
            }
        }
    }
    return best;
}

/* Shows object, hides it when its name category is switched off and, when it
 * is a group, keeps among its mesh children only those whose level-switch
 * distance is the smallest one not below the viewing distance; child groups
 * are visited in turn. */
static void lodgate_update_visibility(HostObject *object, const LodGateSettings *settings)
{
    ObjectContents contents = plugin_read_contents(object);
    object_set_visible(object, 1);
    const char *name = host_object_get_name(object);
    if (name != nullptr && category_switch(name_category(name), settings) == 0) {
        object_set_visible(object, 0);
    }
    if (!is_group(&contents)) {
        return;
    }

    const float best = selected_switch_distance(contents.children, settings->distance);
    for (HostList *node = contents.children; node != nullptr; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        ObjectContents child_contents = plugin_read_contents(child);
        if (is_mesh(&child_contents)) {
            /* The selected meshes are left as they are: never shown here. */
            if (mesh_switch_distance(child) != best) {
                object_set_visible(child, 0);
            }
        } else if (is_group(&child_contents)) {
            lodgate_update_visibility(child, settings);
        }
    }
}

/* Fills what the file's record gives, in order up to its first mismatch; the
 * rest keep their values. Returns 0 when the file cannot be opened. */
static int read_lodgate_settings(LodGateSettings *settings)
{
    FILE *file = fopen(LODGATE_SETTINGS_PATH, "r");
    if (file == nullptr) {
        return 0;
    }
    /* An empty or partial record leaves the defaults. */
    (void)fscanf(file, "software %d damaged %d undamaged %d props %d distance %f",
                 &settings->software, &settings->damaged, &settings->undamaged, &settings->props,
                 &settings->distance);
    fclose(file);
    return 1;
}

void lodgate_command(void)
{
    LodGateSettings settings = {0, 0, 1, 0, 1.0f};

    /* The script's result is of no concern: what counts is the file it leaves. */
    (void)tcl_eval_file(LODGATE_SCRIPT_PATH);
    if (!read_lodgate_settings(&settings)) {
        fputs("error can't open lodgate_2.tmp file\n", stdout);
        return;
    }
    lodgate_update_visibility(host_get_world(), &settings);
}

extern const PluginRow PLUGIN_ROW =
    plugin_tools_command("lodgate_plugin", lodgate_command, "LodGate_2", "host lodgate_plugin",
                         "hide lower detail LODs", "LodGate_2 Plugin - Version 1.0a");
