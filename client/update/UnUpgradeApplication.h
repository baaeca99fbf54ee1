#pragma once
// The self-update: downloads the new program next to the running one, checks that it is whole
// and signed by the installation, and has a script swap it in once the program has ended.

#include "client/update/UpdateHttpGet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

namespace client {

struct TUpdateOptions {
    // The running program's file (the download goes into its folder) and its command line after it.
    QString ProgramPath;
    QStringList Arguments;
    qint64 ProcessId = 0;
    // The password the program was started with, handed to the new program (UpdateSwap.h).
    std::string Password;
    // Hex of the public key the download must be signed for.
    std::string PublicKey;
    // How long the swap waits for the program to end.
    int SwapWaitMs = 60000;
    // A transfer that receives nothing for this long fails.
    int TransferTimeoutMs = 30000;
    // A program file larger than this is refused, announced or not. Ours, even built with the
    // sanitizers, is about a fifth of it.
    int64_t MaxProgramBytes = int64_t(512) << 20;
    // Ends the program once the swap has started.
    std::function<void()> EndProgram;
};

// The running program's: its file, command line, start password and process, the settings' key
// (the build's before the settings exist), and an end through the event loop.
TUpdateOptions ProgramUpdateOptions();

// Downloads Url (with Host, port 80, when Url names no server) into "tmp.exe", created anew in the
// program's folder, and its signature from Url + ".sig". When both arrived whole with an HTTP
// success, and the signature verifies, starts the swap and ends the program: true. Otherwise the
// download is deleted, a message box says why, and the program goes on: false. While another
// update holds the folder it does nothing at all: false.
bool DownloadUpdate(const std::string& Host, const std::string& Url, const TGetProgress& Progress,
                    const TUpdateOptions& Options = ProgramUpdateOptions());

} // namespace client
