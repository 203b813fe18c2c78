# Builds a small scene through the host's Tcl commands and prints it.
set group [new_object 1]
object_set $group name "\[0\]tank"
object_set $group data "lodGate_2=100.0000000\nsecond line"
set mesh [new_object 1]
object_set $mesh name tank000.lod
add_child $group $mesh
puts "world [world] children [children [world]]"
puts -nonewline [tree]
puts "name of $group: [object_get $group name]"
puts "centre of $mesh: [object_get $mesh centre]"
puts "plugins: [plugins]"
puts "argv: $argv argc: $argc"
puts "messages: [messages]"
if {[catch {object_get 99 name} message]} { puts "error: $message" }
if {[catch {object_get $group colour} message]} { puts "error: $message" }
if {[catch {add_child $mesh $group} message]} { puts "error: $message" }
