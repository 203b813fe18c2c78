/* lodgate_2: the level-of-detail preview command. Its Tools-menu entry has the
 * host run a Tcl script that leaves a settings file behind, then hides, in
 * every group of the scene, the meshes that the viewing distance does not
 * select and the groups whose name category is switched off. */
#ifndef PLUGINS_LODGATE_2_LODGATE_2_H
#define PLUGINS_LODGATE_2_LODGATE_2_H

#include "host.h"

/* One run's settings. A switch of 0 hides the groups of its category. */
typedef struct LodGateSettings {
    int software;
    int damaged;
    int undamaged;
    int props;
    float distance; /* viewing distance */
} LodGateSettings;

/* The command registered as "lodgate_plugin". */
void lodgate_command(void);

#endif
