#pragma once
// A file that a script opened with `sys.OpenFile`: one descriptor, closed by `Close` or when
// the object goes (the script ends). Reading a property gives the empty value; setting one
// does nothing. Every method of a closed file is error 1084; a write that fails (a full disk,
// a pipe without reader) is error 1086 with the file's name.
//
// The descriptor never blocks. A read or write that has to wait (a FIFO, a terminal device)
// waits together with the script's stop event, and so does opening a FIFO for writing before
// it has a reader: stopping the script ends every wait, and the script with it. Opening
// leaves a reserve of descriptors to the rest of the program, so that a script that opens
// file after file gets error 1090 long before the program runs out of them.
//
// Threads: the script's worker thread (or its `Wait` callback); not shared.

#include "script/CScriptObject.h"

#include <memory>
#include <string>

class CEvent;

class CFileObject : public CScriptObject {
public:
    // ReadLine reads at most this many bytes.
    static constexpr size_t kMaxLine = 254;
    // Descriptors a script's files leave free for the program's events, sockets and files.
    static constexpr int kReservedDescriptors = 64;

    // Opens `name` with the C stream `mode` ("r", "w", "a", each optionally with "+"; "x"
    // makes creating exclusive; "b" and other letters change nothing). Error 1090 with the
    // name when it cannot; ScriptStopped when `stop` is set while it waits for a FIFO's reader.
    static std::shared_ptr<CFileObject> Open(const std::string& name, const std::string& mode, CEvent& stop);

    ~CFileObject() override;
    CFileObject(const CFileObject&) = delete;
    CFileObject& operator=(const CFileObject&) = delete;

    CScriptValue GetProperty(std::string_view name, int index) override;
    void SetProperty(std::string_view name, const CScriptValue& value, int index) override;
    CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) override;

private:
    struct Method;

    CFileObject(int fd, std::string name, CEvent& stop);

    CScriptValue Write(const CScriptArgs& args);
    CScriptValue ReadLine(const CScriptArgs& args);
    CScriptValue Read(const CScriptArgs& args);
    CScriptValue Close(const CScriptArgs& args);

    // Waits until the descriptor is ready for `events` (or has hung up or failed, which the
    // next read or write tells); throws ScriptStopped when the script is stopped first.
    void WaitUntilReady(short events);
    // Waits for the next bytes of the file and puts them in m_readAhead; false at its end or
    // when it cannot be read.
    bool ReadMore();
    // Up to `count` bytes: the read-ahead first, then the file; with `toLineEnd`, no further
    // than the next LF.
    std::string Take(size_t count, bool toLineEnd);
    // Before a write, moves the file position back to where the script has read to.
    void DropReadAhead();

    int m_fd;
    const std::string m_name;
    CEvent& m_stop;
    std::string m_readAhead;   // read from the file, not yet given to the script
};
