# The page with a script appended to its one script block; the script's CALL (a function that
# returns a promise) reports its result on the clipboard as "<TAG>:<json>". Used for builds that
# run a benchmark or a check inside the real web view; never shipped.
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
string(APPEND script "${CALL}().then((r) => invoke('copy_to_clipboard', { value: '${TAG}:' + JSON.stringify(r) }));\n")
string(REPLACE "</script>" "${script}</script>" page "${page}")
file(WRITE ${OUT} "${page}")
