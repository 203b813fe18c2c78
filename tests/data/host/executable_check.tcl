# Run by the host's tests: standin_host --plugin TEST_PLUGIN executable_check.tcl first {second arg}
proc check {what got expected} {
    if {$got ne $expected} { error "$what: got {$got}, expected {$expected}" }
}
check argv $argv {first {second arg}}
check argc $argc 2
check argv0 [file tail $argv0] executable_check.tcl
check plugins [llength [plugins]] 1
set group [new_object 1]
object_set $group name group
set mesh [new_object 1]
object_set $mesh name mesh000.lod
add_child $group $mesh
check tree [tree] "1 type 0 vertices 0 surfaces 0 visible\n  2 type 1 name \"group\" vertices 0 surfaces 0 visible\n    3 type 1 name \"mesh000.lod\" vertices 0 surfaces 0 visible\n"
puts -nonewline "menu: "
menu TestPlugin
check messages [messages] {{test_plugin_command ran}}
puts "executable check passed"
