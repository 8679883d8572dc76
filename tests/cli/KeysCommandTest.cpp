// The keys front end as a user runs it: one line per key with its action and bytes.

#include "RunProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string kCli = BRINDLARK_CLI;

ProcessResult Keys(const std::string& args)
{
    return RunProcess(kCli + " keys " + args);
}

void ExpectOutput(const std::string& args, const std::string& expected)
{
    const ProcessResult r = Keys(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    EXPECT_EQ(r.out, expected) << args;
}

TEST(KeysCommand, DefaultMapNamesAndModifiers)
{
    ExpectOutput("F1 shift+F2 Up home ext+36 36 Numpad5 ext+13 Return 8 A shift+a caps+A caps+shift+A ctrl+A "
                 "ctrl+[ alt+A \\' NumLock",
                 "F1: vt F1:\n"
                 "shift+F2: vt F12: <ESC>[24~\n"
                 "Up: vt Up: <ESC>[A\n"
                 "home: vt Find: <ESC>[1~\n"
                 "ext+36: vt Find: <ESC>[1~\n"
                 "36: vt Numpad 7: 7\n"
                 "Numpad5: vt Numpad 5: 5\n"
                 "ext+13: vt Enter: <CR><LF>\n"
                 "Return: vt Return: <CR><LF>\n"
                 "8: vt Backspace: \\x7f\n"
                 "A: none: a\n"
                 "shift+a: none: A\n"
                 "caps+A: none: A\n"
                 "caps+shift+A: none: a\n"
                 "ctrl+A: none: ^A\n"
                 "ctrl+[: none: <ESC>\n"
                 "alt+A: none:\n"
                 "': none: '\n"
                 "NumLock: vt PF1: <ESC>OP\n");
}

TEST(KeysCommand, ModesFromSettings)
{
    ExpectOutput("--set CursorKeys=0 --set NumericKeypad=0 --set NewLine=0 --set BackArrow=0 "
                 "Up Numpad5 NumpadEnter Return Backspace",
                 "Up: vt Up: <ESC>OA\n"
                 "Numpad5: vt Numpad 5: <ESC>Ou\n"
                 "NumpadEnter: vt Enter: <ESC>OM\n"
                 "Return: vt Return: <CR>\n"
                 "Backspace: vt Backspace: ^H\n");
}

TEST(KeysCommand, NumLockSwitchesTheKeypadFromKeyToKey)
{
    ExpectOutput("--set NumLock=1 NumLock Numpad5 NumLock Numpad5 shift+NumLock",
                 "NumLock: keypad application:\n"
                 "Numpad5: vt Numpad 5: <ESC>Ou\n"
                 "NumLock: keypad numeric:\n"
                 "Numpad5: vt Numpad 5: 5\n"
                 "shift+NumLock: none:\n");
}

TEST(KeysCommand, PresetsAndMappedActions)
{
    ExpectOutput("--preset 'wyse 60 keyboard' F1 shift+F12 Home", "F1: text: ^A@<CR>\n"
                                                                   "shift+F12: text: ^Ak<CR>\n"
                                                                   "Home: vt Find: <ESC>[1~\n");
    ExpectOutput("--map 'F1=menu Window: Hold Screen' --map 'ctrl+S=script term.Send(\"<CR>\");' "
                 "--map 'alt+shift+F=script-file /tmp/x.bts' --map 'T=text ls<CR>' --map 'shift+Up=vt pf4' "
                 "--map 'Home=none' --map '==vt Numpad ,' "
                 "F1 ctrl+S alt+shift+F T shift+Up Home = shift+=",
                 "F1: menu Window: Hold Screen:\n"
                 "ctrl+S: script: term.Send(\"<CR>\");\n"
                 "alt+shift+F: script-file: /tmp/x.bts\n"
                 "T: text: ls<CR>\n"
                 "shift+Up: vt PF4: <ESC>OS\n"
                 "Home: none:\n"
                 "=: vt Numpad ,: ,\n"
                 "shift+=: none: +\n");
}

TEST(KeysCommand, BadInvocationsFailWithOneLine)
{
    const char* const cases[] = {
        "",
        "NoSuchKey",
        "ext+Home",
        "ctrl+",
        "--set NoSuchKey=1 A",
        "--preset Nothing A",
        "--map A A",
        "--map 'A=vt Nothing' A",
        "--map 'A=launch x' A",
        "--map 'A=text' A",
        "--map 'A=text \\x' A",
        "--bogus A",
    };
    for (const char* args : cases) {
        const ProcessResult r = Keys(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

} // namespace
