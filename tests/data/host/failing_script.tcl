# Run by the host's tests: a script error makes standin_host exit with 1.
error "deliberate failure"
