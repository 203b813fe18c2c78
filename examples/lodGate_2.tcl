# Settings for the LodGate_2 preview (Tools menu > LodGate_2).
#
# Put this file in plugins/ under the modeller's working directory, named
# lodGate_2.tcl. The preview runs it, then reads the one-line record it
# writes to lodGate_2.tmp in that working directory.
#
# Switches: 1 keeps the groups of that category shown, 0 hides them
# (software: names with "SW"; damaged: "Dmg" or "Damage"; props: "propFast",
# "PropBent" or "propSoft"; undamaged: every other named group).
# Viewing distance: the global lodgate_distance when it is set
# (e.g. "set lodgate_distance 250"), else 1.0.

proc lodgate_write_settings {} {
    set distance 1.0
    if {[info exists ::lodgate_distance]} {
        set distance $::lodgate_distance
    }
    set file [open lodGate_2.tmp w]
    puts $file "software 1 damaged 0 undamaged 1 props 0 distance $distance"
    close $file
}

lodgate_write_settings
