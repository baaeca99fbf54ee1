/*
 * Fetches one address into a QIODevice by running a local event loop until the reply has finished.
 * The handlers connected to the reply do the work and share the locals of UpdateHttpGet: the first
 * problem, the bytes written and whether a body has begun. A handler that finds a problem aborts
 * the reply, which ends the loop too. What no handler can see, such as a short body, is judged
 * after the loop.
 */
#include "client/update/UpdateHttpGet.h"

#include "platform/Latin1.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace client {
namespace {

QNetworkRequest UpdateRequest(const QUrl& Url, int TransferTimeoutMs)
{
    QNetworkRequest request(Url);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Mozilla/3.0 (compatible; Indy Library)");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/html");
    request.setRawHeader("Accept", "text/html, */*");
    // The body is counted against the announced size as it travels, so it must not be compressed.
    request.setRawHeader("Accept-Encoding", "identity");
    // Under this policy a redirect waits until redirectAllowed is emitted, which gives the handler
    // below its say.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    return request;
}

bool Success(int Status) { return Status >= 200 && Status < 300; }

} // namespace

bool SameServer(const QUrl& From, const QUrl& To)
{
    return From.scheme().compare(To.scheme(), Qt::CaseInsensitive) == 0 &&
           From.host().compare(To.host(), Qt::CaseInsensitive) == 0 &&
           From.port(From.scheme() == "https" ? 443 : 80) == To.port(To.scheme() == "https" ? 443 : 80);
}

TGetResult UpdateHttpGet(QNetworkAccessManager& Manager, const QUrl& Url, QIODevice& Sink, int64_t MaxBytes,
                         int TransferTimeoutMs, const TGetProgress& Progress)
{
    QNetworkReply* reply = Manager.get(UpdateRequest(Url, TransferTimeoutMs));
    std::string problem;
    int64_t written = 0;
    bool begun = false;
    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    // Keeps the first reason only, since the abort itself makes the reply end with an error.
    const auto fail = [&](const QString& why) {
        if (problem.empty()) problem = platform::ToLatin1(why);
        reply->abort();
    };

    // Each target is compared with the address first asked for, not with the previous hop.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& To) {
        if (SameServer(Url, To))
            emit reply->redirectAllowed();
        else
            fail(QString::fromUtf8("le serveur renvoie vers un autre serveur (%1)").arg(To.host()));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // The signal can come more than once, and also for a redirect or an error page; only the
        // first success begins the body.
        if (begun || !Success(status())) return;
        begun = true;
        const QVariant size = reply->header(QNetworkRequest::ContentLengthHeader);
        // Called before the size check, so that OnWorkEnd has its counterpart even when the file
        // is too large.
        if (Progress.OnWorkBegin) Progress.OnWorkBegin(size.isValid() ? size.toLongLong() : -1);
        if (size.isValid() && size.toLongLong() > MaxBytes)
            fail(QString::fromUtf8("le fichier annoncé est trop grand"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray data = reply->readAll();
        // A body that is no success (an error page) is not kept.
        if (!begun) return;
        // Checked before the write, so Sink gets no more than MaxBytes: with 4000 of 4096 bytes
        // written, 96 more are taken, while 97 fail and none of them is written.
        if (written + data.size() > MaxBytes) return fail(QString::fromUtf8("le fichier reçu est trop grand"));
        if (Sink.write(data) != data.size()) return fail(QString::fromUtf8("le fichier reçu ne peut pas être écrit"));
        written += data.size();
        if (Progress.OnWork) Progress.OnWork(written);
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, and the loop would then
    // never end.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (begun && Progress.OnWorkEnd) Progress.OnWorkEnd();

    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (problem.empty()) {
        // The order picks the clearest text: no status means no HTTP answer came at all, then
        // comes an HTTP error, then a body that fell short, such as 900 bytes of 1000 announced.
        if (reply->error() != QNetworkReply::NoError && !status())
            problem = platform::ToLatin1(QString::fromUtf8("erreur de transfert (%1)").arg(reply->errorString()));
        else if (!Success(status()))
            problem = platform::ToLatin1(QString::fromUtf8("le serveur a répondu par l'erreur HTTP %1").arg(status()));
        // Without a Content-Length the body ends with the link or its last chunk: MaxBytes bounds
        // it, and a body cut where the link ended fails its signature.
        else if ((announced.isValid() && announced.toLongLong() != written) || reply->error() != QNetworkReply::NoError)
            problem = platform::ToLatin1(QString::fromUtf8("le téléchargement est incomplet"));
    }
    // The reply is deleted later, from the event loop, when the locals that the handlers refer to
    // are gone; no signal may reach them after this.
    reply->disconnect();
    reply->deleteLater();
    return {problem.empty(), problem};
}

} // namespace client
