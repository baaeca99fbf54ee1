#pragma once
// An HTTP server on 127.0.0.1 for tests and tools: it serves a table of prepared answers, one
// request per connection, and records every request. A target is looked up whole first and then
// without its query. An answer can be held until released, announce more than it sends and then
// close the link (a server that stops in the middle), or send part and then stall.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <utility>
#include <vector>

class QTcpSocket;

namespace tools {

// One prepared answer. Every member has a default, so that ServedPage{.Body = ...} names only
// what differs (an empty default keeps the compiler from warning of a member left out).
struct ServedPage {
    int Status = 200;
    QByteArray ContentType = "application/octet-stream";
    QByteArray Body = {};
    // Further header lines, such as a Content-Disposition or a Location.
    std::vector<std::pair<QByteArray, QByteArray>> Headers = {};
    // Waits for PageServer::ReleaseHeld before anything goes out.
    bool Held = false;
    // Leaves out Content-Length: the body then ends with the link.
    bool AnnounceLength = true;
    // Sends the body in chunks (Transfer-Encoding: chunked) in place of a Content-Length; a cut
    // then falls inside a chunk.
    bool Chunked = false;
    // How many bytes of the body go out, counted as they go out (chunked or not); -1 for all of it.
    // The link closes after them unless Stall.
    qsizetype CutAfter = -1;
    // Keeps the link open once the body has gone out: a server that stalls.
    bool Stall = false;

    static ServedPage Html(QByteArray Body);
    static ServedPage HeldBack(QByteArray Body);
    // A file that the browser saves rather than shows.
    static ServedPage Attachment(QByteArray ContentType, QByteArray Body, const QByteArray& FileName);
    static ServedPage Redirect(const QString& Location);
};

struct ServedRequest {
    QByteArray Method;
    // As sent, query included.
    QByteArray Target;
    // Names in lower case.
    QMap<QByteArray, QByteArray> Headers;

    QByteArray Path() const;
};

class PageServer : public QObject {
public:
    // Listens on a free port of 127.0.0.1.
    PageServer();
    ~PageServer() override;

    bool Listening() const { return server_.isListening(); }
    uint16_t Port() const { return static_cast<uint16_t>(server_.serverPort()); }
    // "http://127.0.0.1:<port>" followed by Path.
    QString Url(const QString& Path) const;

    void Serve(const QByteArray& Target, ServedPage Page);
    // A page of Title with one link for each given path, the link's id its path without "/".
    static QByteArray LinkedPage(const QByteArray& Title, const std::vector<QByteArray>& Links);

    // Answers the requests of held pages that came so far.
    void ReleaseHeld();

    // The requests for Path, whatever their query.
    int Requests(const QByteArray& Path) const;

    // Every request in the order they came.
    std::vector<ServedRequest> Received;

private:
    void Accept();
    void Read(QTcpSocket* Socket);
    void Answer(QTcpSocket* Socket, const ServedRequest& Request);
    static void Send(QTcpSocket* Socket, const ServedPage& Page);

    QTcpServer server_;
    QHash<QByteArray, ServedPage> pages_;
    QHash<QTcpSocket*, QByteArray> pending_;
    std::vector<std::pair<QPointer<QTcpSocket>, ServedPage>> held_;
};

} // namespace tools
