#pragma once
// An HTTP server on 127.0.0.1 that serves a table of pages by path (the query is not looked at),
// one request per connection, and counts the requests for each path. A page can stall: its head and part of its body go out and
// the rest never follows, so that its load stays in progress.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace tools {

struct ServedPage {
    QByteArray ContentType;
    QByteArray Body;
    // Further header lines, such as a Content-Disposition.
    std::vector<std::pair<QByteArray, QByteArray>> Headers;
    bool Held = false;

    static ServedPage Html(QByteArray Body);
    static ServedPage HeldBack(QByteArray Body);
    // A file that the browser saves rather than shows.
    static ServedPage Attachment(QByteArray ContentType, QByteArray Body, const QByteArray& FileName);
};

class PageServer : public QObject {
public:
    PageServer();
    ~PageServer() override;

    // Listens on a free port of 127.0.0.1.
    bool Listen();
    uint16_t Port() const { return static_cast<uint16_t>(server_.serverPort()); }
    // "http://127.0.0.1:<port>" followed by Path.
    QString Url(const QString& Path) const;

    void Serve(const QByteArray& Path, ServedPage Page);
    // A page of Title with one link for each given path, the link's id its path without "/".
    static QByteArray LinkedPage(const QByteArray& Title, const std::vector<QByteArray>& Links);

    // Answers the requests of held pages that came so far.
    void ReleaseHeld();

    int Requests(const QByteArray& Path) const { return requests_.value(Path); }
    // Every request's target, query included, in the order they came.
    const std::vector<QByteArray>& Targets() const { return targets_; }

private:
    void Accept();
    void Read(QTcpSocket* Socket);
    void Answer(QTcpSocket* Socket, const QByteArray& Path);
    static void Send(QTcpSocket* Socket, const ServedPage& Page);

    QTcpServer server_;
    QHash<QByteArray, ServedPage> pages_;
    QHash<QByteArray, int> requests_;
    std::vector<QByteArray> targets_;
    QHash<QTcpSocket*, QByteArray> pending_;
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> held_;
};

} // namespace tools
