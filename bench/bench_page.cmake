# The page with the benchmark appended to its one script; it reports through the clipboard.
file(READ ${PAGE} page)
file(READ ${BENCH} bench)
string(APPEND bench "runRenderBench().then((r) => invoke('copy_to_clipboard', { value: 'BENCH:' + JSON.stringify(r) }));\n")
string(REPLACE "</script>" "${bench}</script>" page "${page}")
file(WRITE ${OUT} "${page}")
