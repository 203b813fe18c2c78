# The main job: the stand-in host drives every deliverable on the example tank.
#
#   standin_host examples/main.tcl EXAMPLES_DIR WORK_DIR
#
# Everything happens in WORK_DIR, with paths relative to it: the QX importer
# and exporter name the mesh files after the QX path cut at its first '.',
# so the paths they see must hold no other '.'.
#
# It ends with a one-line verdict and exits with 1 when an import failed, an
# export returned 0 or an exported file differs from the original.

if {$argc != 2} {
    puts stderr "usage: standin_host examples/main.tcl EXAMPLES_DIR WORK_DIR"
    puts stderr "  EXAMPLES_DIR holds data/ and lodGate_2.tcl; WORK_DIR receives the files"
    exit 2
}
lassign $argv examples work
set examples [file normalize $examples]
file mkdir $work
cd $work

set failures {}
proc fail {problem} {
    lappend ::failures $problem
    puts "FAILED: $problem"
}
# A step runs at global level; a Tcl error in it (a failed import, say) is a
# failure, and the job goes on with the next step.
proc step {title body} {
    section $title
    if {[catch {uplevel #0 $body} message]} { fail $message }
}
proc expect_written {result what} {
    puts "result: $result"
    if {$result != 1} { fail "$what returned $result" }
}
proc compare_with_original {copy original} {
    if {![file exists $copy]} {
        fail "$copy was not written"
    } elseif {[same_bytes $copy $original]} {
        puts "$copy is byte for byte the original"
    } else {
        fail "$copy DIFFERS from the original $original"
    }
}
# Runs an import. One that fails outright is a Tcl error; one that returns
# its objects though a mesh failed ends with the status "import failed".
proc import_checked {format path} {
    set before [llength [messages]]
    set imported [import $format $path]
    set shown [lrange [messages] $before end]
    if {"import failed" in $shown} {
        set said {}
        foreach text $shown {
            if {$text ni {"Loading LOD file..." "import failed"}} { lappend said $text }
        }
        fail "$format import of $path failed: [join $said {; }]"
    }
    return $imported
}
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

step "QX import of tank.qx (with tank001.lod, tank002.lod, tank003.lod)" {
    puts "imported: [import_checked QX tank.qx]"
    puts [tree]
}

step "QX export of the whole scene to again/tank.qx" {
    cd again
    set failed [catch {export QX tank.qx} written]
    cd ..
    if {$failed} { error $written }
    expect_written $written "the QX export to again/tank.qx"
    foreach name {tank.qx tank001.lod tank002.lod tank003.lod} {
        compare_with_original again/$name $name
    }
}

step "LOD export of the selected mesh tank001.lod to hull.lod, and its import" {
    select [named tank001.lod]
    expect_written [export LOD hull.lod] "the LOD export to hull.lod"
    set hull [import_checked LOD hull.lod]
    puts [tree $hull]
}

step "Level-of-detail preview at viewing distance 100 (Tools > LodGate_2)" {
    set lodgate_distance 100
    menu LodGate_2
    puts "settings: [string trim [file_bytes lodGate_2.tmp]]"
    puts "meshes left visible: [visible_meshes [world]]"
}

section "Messages"
foreach message [messages] { puts $message }

puts ""
if {[llength $failures] == 0} {
    puts "Verdict: passed: the imports worked, the exports gave the original bytes,\
          the preview ran."
} else {
    puts "Verdict: FAILED: [llength $failures] problem(s): [join $failures {; }]"
    exit 1
}
