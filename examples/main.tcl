# The main job: the stand-in host drives every deliverable on the example tank.
#
#   standin_host examples/main.tcl EXAMPLES_DIR WORK_DIR
#
# Everything happens in WORK_DIR, with paths relative to it: the QX importer
# and exporter name the mesh files after the QX path cut at its first '.',
# so the paths they see must hold no other '.'.

lassign $argv examples work
set examples [file normalize $examples]
file mkdir $work
cd $work

proc section {title} { puts "\n== $title" }
proc file_bytes {path} {
    set f [open $path rb]
    set bytes [read $f]
    close $f
    return $bytes
}
proc same_bytes {a b} { expr {[file_bytes $a] eq [file_bytes $b]} }
proc named {name} {
    foreach id [children [world]] {
        set found [find_named $id $name]
        if {$found ne ""} { return $found }
    }
    error "no object named $name"
}
proc find_named {id name} {
    if {[object_get $id name] eq $name} { return $id }
    foreach child [children $id] {
        set found [find_named $child $name]
        if {$found ne ""} { return $found }
    }
    return ""
}
proc visible_meshes {id} {
    set shown {}
    foreach child [children $id] {
        if {[llength [object_get $child vertices]] > 0} {
            if {[object_get $child visible]} { lappend shown [object_get $child name] }
        } else {
            lappend shown {*}[visible_meshes $child]
        }
    }
    return $shown
}

foreach name {tank.qx tank001.lod tank002.lod tank003.lod} {
    file copy -force [file join $examples data $name] $name
}
file mkdir plugins again
file copy -force [file join $examples lodGate_2.tcl] plugins/lodGate_2.tcl

section "Loaded deliverables"
foreach plugin [plugins] { puts $plugin }

section "QX import of tank.qx (with tank001.lod, tank002.lod, tank003.lod)"
puts "imported: [import QX tank.qx]"
puts [tree]

section "QX export of the whole scene to again/tank.qx"
cd again
puts "result: [export QX tank.qx]"
cd ..
foreach name {tank.qx tank001.lod tank002.lod tank003.lod} {
    puts "again/$name [expr {[same_bytes again/$name $name] ? "is byte for byte the original" : "DIFFERS from the original"}]"
}

section "LOD export of the selected mesh tank001.lod to hull.lod, and its import"
select [named tank001.lod]
puts "result: [export LOD hull.lod]"
set hull [import LOD hull.lod]
puts [tree $hull]

section "Level-of-detail preview at viewing distance 100 (Tools > LodGate_2)"
set lodgate_distance 100
menu LodGate_2
puts "settings: [string trim [file_bytes lodGate_2.tmp]]"
puts "meshes left visible: [visible_meshes [world]]"

section "Messages"
foreach message [messages] { puts $message }
