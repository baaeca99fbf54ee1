/*
 * Runs one update from the download to the end of the program. DownloadUpdate takes the folder's
 * lock, checks the key and the address, and lets Fetch bring in the program file and its
 * signature; only a verified file reaches StartSwapScript. Problems travel as texts, where an
 * empty one means success, and end in a single message box from Refuse. The lock is held until
 * DownloadUpdate returns, and the script waits for it as well as for the end of the process.
 */
#include "client/update/UnUpgradeApplication.h"

#include "client/AppVersionConfig.h"
#include "client/settings/RegInstUnit.h"
#include "client/settings/StartCommandLine.h"
#include "client/update/UpdateSignature.h"
#include "client/update/UpdateSwap.h"

#include "platform/CommandLine.h"
#include "platform/Latin1.h"
#include "platform/MessageBox.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>

namespace client {
namespace {

// Bounds what is held in memory for the signature reply. A detached signature has 64 bytes, so a
// reply of 65 to 4096 bytes still arrives and is then found invalid.
constexpr int64_t kMaxSignatureBytes = 4096;

// A user text written here in UTF-8, as the system's single-byte text.
std::string Text(const char* Utf8) { return platform::ToLatin1(QString::fromUtf8(Utf8)); }

void Refuse(const std::string& Problem)
{
    platform::ShowMessage(Text("La mise à jour n'a pas été installée : ") + Problem +
                              Text(". Le programme continue avec sa version actuelle."),
                          {}, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// Only web addresses: a "file:" or other address must not choose what the program reads.
QUrl UpdateUrl(const std::string& Host, const std::string& Url)
{
    QUrl url(platform::FromLatin1(Url));
    if (url.host().isEmpty() && !Host.empty())
        url = QUrl("http://" + platform::FromLatin1(Host) + ":80/").resolved(url);
    if (url.scheme() != "http" && url.scheme() != "https") return {};
    return url;
}

// The address with ".sig" appended to its text, query included.
QUrl SignatureUrl(const QUrl& Url)
{
    return QUrl(Url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded) + ".sig", QUrl::StrictMode);
}

// Why the download cannot be taken, or empty when it is whole and signed for the options' key.
std::string Fetch(QNetworkAccessManager& Manager, const QUrl& Url, QFile& Download, const TUpdateOptions& Options,
                  const TGetProgress& Progress)
{
    const TGetResult program =
        UpdateHttpGet(Manager, Url, Download, Options.MaxProgramBytes, Options.TransferTimeoutMs, Progress);
    if (!program.Ok) return program.Problem;
    // The file is read again below through a second QFile, which sees only what has left this
    // one's buffer.
    if (!Download.flush()) return Text("le fichier reçu ne peut pas être écrit");
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    const TGetResult signed_ =
        UpdateHttpGet(Manager, SignatureUrl(Url), signature, kMaxSignatureBytes, Options.TransferTimeoutMs);
    if (!signed_.Ok) return Text("la signature manque (") + signed_.Problem + ")";
    // The signature is checked over what the disk holds, not over the bytes as they came in. The
    // whole file is read into memory, at most MaxProgramBytes of it.
    QFile content(Download.fileName());
    if (!content.open(QIODevice::ReadOnly)) return Text("le fichier reçu ne peut pas être relu");
    switch (CheckUpdateSignature(content.readAll(), signature.data(), Options.PublicKey)) {
    case TSignatureCheck::Valid: return {};
    case TSignatureCheck::Invalid: return Text("la signature n'est pas valable");
    case TSignatureCheck::BadKey: return Text("la clé publique des mises à jour n'est pas valable");
    }
    return Text("la signature n'est pas valable");
}

} // namespace

TUpdateOptions ProgramUpdateOptions()
{
    TUpdateOptions options;
    options.ProgramPath = QCoreApplication::applicationFilePath();
    // Starts at 1 because SwapScriptText puts the program's path before the arguments itself.
    for (int i = 1; i <= platform::ParamCount(); ++i) options.Arguments << platform::FromLatin1(platform::ParamStr(i));
    options.ProcessId = QCoreApplication::applicationPid();
    options.Password = StartPassword();
    options.PublicKey = RegInst != nullptr ? RegInst->UpdatePublicKey : kDefaultUpdatePublicKey;
    // exit only asks the event loop to end, so DownloadUpdate still returns and releases its lock.
    options.EndProgram = [] { QCoreApplication::exit(0); };
    return options;
}

bool DownloadUpdate(const std::string& Host, const std::string& Url, const TGetProgress& Progress,
                    const TUpdateOptions& Options)
{
    const QDir folder = QFileInfo(Options.ProgramPath).absoluteDir();
    TUpdateLock lock(folder.absolutePath());
    // Busy comes before Held: a busy lock is not held either, and would otherwise bring up a
    // message box.
    if (lock.Busy()) return false;
    if (!lock.Held()) {
        Refuse(lock.Problem());
        return false;
    }

    // Without a key of the installation's own nothing could verify: no download is made at all.
    if (!UsableUpdateKey(Options.PublicKey)) {
        Refuse(Options.PublicKey == kDefaultUpdatePublicKey
                   ? Text("aucune clé publique des mises à jour n'est réglée pour cette installation "
                          "(réglage UPDATE_PUBLIC_KEY)")
                   : Text("la clé publique des mises à jour (réglage UPDATE_PUBLIC_KEY) n'est pas valable"));
        return false;
    }
    const QUrl url = UpdateUrl(Host, Url);
    if (!url.isValid()) {
        Refuse(Text("l'adresse de la mise à jour n'est pas valable"));
        return false;
    }
    // Under the lock no update is running: a download left behind is an earlier one's rest.
    QFile download(folder.filePath(kDownloadName));
    QFile::remove(download.fileName());
    // NewOnly fails if the name exists again after the removal, so the download is written only to
    // a file created here.
    if (!download.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Refuse(Text("le fichier de la mise à jour ne peut pas être créé"));
        return false;
    }
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    // The manager owns the jar, and both go when this function returns: cookies set with the
    // program file reach the signature request but no later update.
    manager.setCookieJar(new QNetworkCookieJar(&manager));
    std::string problem = Fetch(manager, url, download, Options, Progress);
    download.close();
    if (problem.empty()) {
        // The script's mv keeps these permissions, and without the execute bit the new program
        // could not start. A program of mode 0555 gives 0755.
        download.setPermissions(QFileInfo(Options.ProgramPath).permissions() | QFile::ReadOwner | QFile::WriteOwner |
                                QFile::ExeOwner);
        const TSwapPlan plan{Options.ProgramPath, Options.Arguments, Options.ProcessId, Options.SwapWaitMs,
                             Options.Password};
        problem = StartSwapScript(plan);
    }
    if (!problem.empty()) {
        // Only a failed update deletes the file; after a successful start the script still has to
        // move it.
        download.remove();
        Refuse(problem);
        return false;
    }
    // Comes after the script has started, which polls for the end of this process. Without an
    // EndProgram the program runs on, and the script gives up after SwapWaitMs.
    if (Options.EndProgram) Options.EndProgram();
    return true;
}

} // namespace client
