/* The host modeller's plug-in interface, as the deliverables see it.
 *
 * Declarations only: the host owns every record and implements every
 * function. A deliverable imports these functions by name from the host
 * executable and exports exactly HostPluginInit, HostPluginExit and
 * HostPluginAbout. */
#ifndef HOST_INTERFACE_HOST_H
#define HOST_INTERFACE_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(HOST_BUILDING_HOST)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
#define PLUGIN_EXPORT __declspec(dllexport)
#else
#define HOST_API      __attribute__((visibility("default")))
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__GNUC__)
#define HOST_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define HOST_PRINTF_FORMAT(f, a)
#endif

/* ---- Records (fields the plug-ins touch directly, in the host's order) ---- */

typedef struct HostObject HostObject; /* opaque */

typedef struct HostList {
    void *item;
    struct HostList *next; /* null at the end */
} HostList;

typedef struct HostVertex {
    float x, y, z;
} HostVertex;

/* One surface corner. */
typedef struct SVertex {
    HostVertex *vertex;
    float u, v;
} SVertex;

typedef struct HostSurface {
    HostList *corners; /* items are SVertex */
    unsigned short corner_count;
    unsigned short palette_index;
    float normal_x, normal_y, normal_z;
} HostSurface;

enum { HOST_MATERIAL_COLOUR_WORDS = 16 };

typedef struct HostMaterial {
    unsigned int colour[HOST_MATERIAL_COLOUR_WORDS];
    float texture_index; /* carries the LOD texture index */
    float colour_high;   /* carries bits 12-15 of the LOD colour word, as a fraction */
    char *name;          /* owned by the host; may be null */
} HostMaterial;

typedef struct HostPoint {
    float x, y, z;
} HostPoint;

/* Upper-left 3x3 of a row-major Matrix4, taken column after column. */
typedef struct HostMatrix3 {
    float m[9];
} HostMatrix3;

/* The object types new_object takes; the host keeps each object's type. */
enum {
    /* The world, a mesh, or a holder of a QX record's text in its data
     * string. */
    HOST_OBJECT_PLAIN = 0,
    /* A model group: a QX model's meshes and sub-models hang under it. */
    HOST_OBJECT_GROUP = 1,
    /* An importer's result that only carries the objects it made: the host
     * moves its children under the world, in order, and drops it. */
    HOST_OBJECT_CONTAINER = 999
};

/* The surface type, as surface_get_type reports it, that the exports write;
 * the host's other kinds have no place in an LOD mesh file. */
enum { HOST_SURFACE_PLAIN = 0 };

/* ---- Callback types ---- */

/* Returns 1 when the file was written, else 0. */
typedef int (*HostExporterCallback)(const char *path, HostObject *object);
/* Returns the new object, which the host takes over, or null. */
typedef HostObject *(*HostImporterCallback)(const char *path);
typedef void (*HostCommandFunction)(void);

/* ---- Registration ---- */

HOST_API float host_get_version_number(void);
HOST_API void host_register_file_exporter(const char *name, const char *extension,
                                          const char *description, HostExporterCallback callback,
                                          const char *text);
HOST_API void host_register_file_importer(const char *name, const char *extension,
                                          const char *description, HostImporterCallback callback,
                                          const char *text);
HOST_API void host_add_command(const char *name, HostCommandFunction function);
HOST_API void host_add_tools_menu_item(const char *label, const char *tcl_command,
                                       const char *help);

/* ---- Scene reading ---- */

HOST_API HostObject *host_get_world(void);
/* The caller frees the returned list with list_free. */
HOST_API HostList *host_selection_get_objects(void);
/* The lists belong to the host. */
HOST_API void host_object_get_contents(HostObject *object, int *vertex_count, int *unused_count,
                                       int *child_count, HostList **vertices, HostList **surfaces,
                                       HostList **children);
HOST_API const char *host_object_get_name(HostObject *object);
HOST_API const char *host_object_get_data(HostObject *object);
HOST_API const char *host_object_get_url(HostObject *object);
HOST_API HostPoint host_object_get_centre(HostObject *object);
HOST_API int surface_get_type(HostSurface *surface);
HOST_API int surface_get_twosided(HostSurface *surface);
HOST_API HostMaterial *host_palette_get_material(int index);
HOST_API unsigned int host_material_index_to_rgb(int index);

/* ---- Lists ---- */

HOST_API int list_count(HostList *list);
HOST_API int list_index(HostList *list, void *item); /* 0-based, -1 when absent */
HOST_API void list_add_item(HostList **list, void *item);
HOST_API void list_free(HostList **list);

/* ---- Scene building and changing ---- */

HOST_API HostObject *new_object(int type);
HOST_API HostSurface *new_surface(void);
HOST_API HostVertex *object_add_new_vertex(HostObject *object, HostPoint *point);
HOST_API HostVertex *host_object_get_vertex_at_index(HostObject *object, int index);
HOST_API void surface_add_vertex(HostSurface *surface, HostVertex *vertex, float u, float v);
HOST_API void surface_set_twosided(HostSurface *surface, int twosided);
HOST_API void surface_set_col(HostSurface *surface, int palette_index);
HOST_API void object_add_surface(HostObject *object, HostSurface *surface);
HOST_API void object_calc_normals(HostObject *object);
HOST_API void object_calc_normals_force(HostObject *object);
HOST_API HostMaterial *new_material_rgb(unsigned int rgb);
HOST_API int host_palette_get_new_material_index(HostMaterial *material);
HOST_API void host_material_set_name(HostMaterial *material, const char *name);
HOST_API void object_set_name(HostObject *object, const char *text);
HOST_API void object_set_userdata(HostObject *object, const char *text);
HOST_API void object_set_url(HostObject *object, const char *text);
HOST_API void object_add_child(HostObject *parent, HostObject *child);
HOST_API void search_and_set_texture(HostObject *object, const char *directory, const char *file);
HOST_API void object_rotate_matrix(HostObject *object, HostMatrix3 *matrix, HostPoint *centre);
HOST_API void translate_object(HostObject *object, HostPoint *offset);
HOST_API void object_set_visible(HostObject *object, int visible);

/* ---- User feedback and Tcl ---- */

HOST_API void windows_message_dialog(const char *format, ...) HOST_PRINTF_FORMAT(1, 2);
HOST_API void display_message(const char *text);
/* Evaluates the script file; returns the interpreter's result text. */
HOST_API const char *tcl_eval_file(const char *path);

/* ---- The three exports of every deliverable ---- */

PLUGIN_EXPORT int HostPluginInit(void);
PLUGIN_EXPORT int HostPluginExit(void);
PLUGIN_EXPORT const char *HostPluginAbout(void);

typedef int (*HostPluginInitFunction)(void);
typedef int (*HostPluginExitFunction)(void);
typedef const char *(*HostPluginAboutFunction)(void);

#ifdef __cplusplus
}
#endif

#endif
