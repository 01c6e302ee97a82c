# Runs several Python scripts of the tests in one KLayout process, each as
# if it had been run alone (klayout -b -r SCRIPT -rd NAME=VALUE ...):
#   klayout -b -r klayout_batch.py -rd jobs=FILE
# FILE holds the jobs as for klayout_batch.rb (which runs the Ruby
# scripts): paragraphs of a line "script PATH" and NAME=VALUE lines.  Each
# job runs in a namespace of its own holding only pya and its variables;
# what it prints goes to FILE.K.out and FILE.K.err, its exit status to
# FILE.K.status (1, with the traceback, when it raises).
import contextlib
import io
import os
import re
import traceback

import pya

with open(jobs) as f:
    paragraphs = [p for p in re.split(r"\n\s*\n", f.read()) if p.strip()]
for k, paragraph in enumerate(paragraphs):
    lines = [line for line in paragraph.splitlines() if line]
    script = re.fullmatch(r"script (.+)", lines[0])
    if not script:
        raise ValueError("%s: a job starts with its script" % jobs)
    path = os.path.abspath(script.group(1))
    space = {"__name__": "__main__", "__file__": path, "pya": pya}
    for line in lines[1:]:
        name, sep, value = line.partition("=")
        if not sep or not re.fullmatch(r"[a-z_][a-z0-9_]*", name):
            raise ValueError("%s: bad variable line %s" % (jobs, line))
        space[name] = value
    out, err = io.StringIO(), io.StringIO()
    status = 0
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            with open(path) as source:
                exec(compile(source.read(), path, "exec"), space)
        except SystemExit as e:
            status = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
        except BaseException:
            status = 1
            traceback.print_exc()
    for suffix, text in (("out", out.getvalue()), ("err", err.getvalue()), ("status", "%d\n" % status)):
        with open("%s.%d.%s" % (jobs, k, suffix), "w") as f:
            f.write(text)
