"""The mouse page as a screen reader sees it over AT-SPI: the seven DPI stages are
sliders named in the current language, with the values the page shows (one of them
dragged there by a UI script first), and no control a user can reach on any of the
page's tabs is without a name or out of the keyboard's reach.

    accessibility-mouse-page.py PROGRAM    (run by accessibility.sh)
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

STAGES = 7
# What a user acts on; layouts (fillers, panels) and texts need no name.
CONTROL_ROLES = {"push button", "check box", "radio button", "slider", "combo box", "text",
                 "list", "list item", "page tab", "progress bar", "spin button", "toggle button"}
DRAGGED_STAGE, DRAGGED_VALUE = 3, 2000
# The page's tabs after the performance tab, as the UI script selects them.
OTHER_TABS = ("deng_Op_tab", "key_Op_tab", "macro_Op_tab")


def wait_for(what, timeout):
    end = time.time() + timeout
    while time.time() < end:
        found = what()
        if found:
            return found
        time.sleep(0.25)
    return what()


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def stage_sliders(app):
    """{stage: accessible} of the sliders named "DPI of stage N"."""
    found = pyatspi.findAllDescendants(
        app, lambda a: a.getRoleName() == "slider" and a.name.startswith("DPI of stage "))
    return {int(a.name.rsplit(" ", 1)[1]): a for a in found}


def unnamed_controls(app):
    """Where each showing control without a name, or that the keyboard cannot reach,
    is, as "role in parent > parent: fault"."""
    found = []

    def walk(node, path):
        try:
            role, name, showing = (node.getRoleName(), node.name,
                                   node.getState().contains(pyatspi.STATE_SHOWING))
        except Exception:  # gone while walking
            return
        if not showing:
            return
        if role in CONTROL_ROLES:
            where = f"{role} {name!r} in {' > '.join(path[-3:]) or 'the window'}"
            state = node.getState()
            if not name.strip():
                found.append(f"{where}: has no name")
            elif (state.contains(pyatspi.STATE_ENABLED) and role not in ("list", "text", "progress bar")
                  and not state.contains(pyatspi.STATE_FOCUSABLE)):
                found.append(f"{where}: the keyboard cannot reach it")
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, path + [name or role])

    walk(app, [])
    return found


def main():
    program = sys.argv[1]
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        done = os.path.join(tmp, "read")
        script = os.path.join(tmp, "script.txt")
        shown = {tab: os.path.join(tmp, f"{tab}.png") for tab in OTHER_TABS}
        with open(script, "w", encoding="utf-8") as f:
            f.write("select system_Op_tab\nwaitfor DPI_slider_2\n"
                    f"drag DPI_slider_{DRAGGED_STAGE - 1} {DRAGGED_VALUE}\n")
            # Each tab is read once its picture says it shows.
            for tab in OTHER_TABS:
                f.write(f"waitfile {done}.{tab}\nselect {tab}\nscreenshot {shown[tab]}\n")
            f.write(f"waitfile {done}\nquit\n")
        log = open(os.path.join(tmp, "log.txt"), "w+", encoding="utf-8")
        proc = subprocess.Popen([program, "--simulate", "--ui-script", script], env=env,
                                stdout=log, stderr=subprocess.STDOUT)
        try:
            app = wait_for(lambda: application("tivrel"), 30)
            if app is None:
                faults.append("the program does not show on the accessibility bus")
            else:
                def dragged():
                    sliders = stage_sliders(app)
                    s = sliders.get(DRAGGED_STAGE)
                    return sliders if s and s.queryValue().currentValue == DRAGGED_VALUE else None
                sliders = wait_for(dragged, 20) or stage_sliders(app)
                for stage in range(1, STAGES + 1):
                    s = sliders.get(stage)
                    if s is None:
                        faults.append(f"no slider named \"DPI of stage {stage}\"")
                        continue
                    value = s.queryValue()
                    if not value.minimumValue <= value.currentValue <= value.maximumValue:
                        faults.append(f"stage {stage}: {value.currentValue} outside "
                                      f"{value.minimumValue}-{value.maximumValue}")
                    if not s.getState().contains(pyatspi.STATE_SHOWING):
                        faults.append(f"stage {stage}: not showing on the performance tab")
                    if not s.getState().contains(pyatspi.STATE_FOCUSABLE):
                        faults.append(f"stage {stage}: the keyboard cannot reach it")
                dragged_value = sliders.get(DRAGGED_STAGE)
                if dragged_value and dragged_value.queryValue().currentValue != DRAGGED_VALUE:
                    faults.append(f"stage {DRAGGED_STAGE} reads "
                                  f"{dragged_value.queryValue().currentValue}, "
                                  f"not the dragged {DRAGGED_VALUE}")
                for where in unnamed_controls(app):
                    faults.append(f"on system_Op_tab a {where}")
                for tab in OTHER_TABS:
                    open(f"{done}.{tab}", "w").close()
                    if not wait_for(lambda: os.path.exists(shown[tab]), 20):
                        faults.append(f"{tab} was not shown")
                        break
                    for where in unnamed_controls(app):
                        faults.append(f"on {tab} a {where}")
        finally:
            for tab in OTHER_TABS:
                open(f"{done}.{tab}", "w").close()
            open(done, "w").close()
            try:
                code = proc.wait(30)
            except subprocess.TimeoutExpired:
                proc.kill()
                code = "killed"
        if code != 0:
            faults.append(f"the program ended with {code}")
        if faults:
            log.seek(0)
            print(log.read())
    for fault in faults:
        print(fault)
    print("mouse page accessible" if not faults else f"{len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
