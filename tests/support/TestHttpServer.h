#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: each path has one prepared answer,
// which can announce more bytes than it sends and then close the link (a server that stops in the
// middle). Every request is recorded with its headers. It runs on the test's own event loop.

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class TestHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Extra header lines, "Name: value".
        QList<QByteArray> headers;
        // How much of the body goes out before the link is closed; -1 for all of it.
        qsizetype cutAfter = -1;
        // Leaves out Content-Length (the body then ends with the link).
        bool announceLength = true;
        // Keeps the link open after a cut: a server that stalls.
        bool stall = false;
    };
    struct Request {
        QByteArray method, path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    TestHttpServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) Serve(socket);
        });
    }

    uint16_t Port() const { return server_.serverPort(); }
    QString Url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(Port()).arg(path); }

    void Set(const QByteArray& path, Answer answer) { answers_[path] = std::move(answer); }
    static Answer Ok(const QByteArray& body)
    {
        Answer answer;
        answer.body = body;
        return answer;
    }
    // Announces the whole body, sends the first bytes and closes.
    static Answer Cut(const QByteArray& body, qsizetype sent)
    {
        Answer answer = Ok(body);
        answer.cutAfter = sent;
        return answer;
    }
    static Answer Stalled(const QByteArray& body, qsizetype sent)
    {
        Answer answer = Cut(body, sent);
        answer.stall = true;
        return answer;
    }
    static Answer Unannounced(const QByteArray& body)
    {
        Answer answer = Ok(body);
        answer.announceLength = false;
        return answer;
    }
    static Answer Redirect(const QString& location)
    {
        Answer answer;
        answer.status = 302;
        answer.headers = {"Location: " + location.toUtf8()};
        return answer;
    }

    std::vector<Request> requests;

private:
    void Serve(QTcpSocket* socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0) return;
            Respond(socket, Parse(received->left(end)));
            received->remove(0, end + 4);
        });
    }

    static Request Parse(const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request{first.value(0), first.value(1), {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        return request;
    }

    void Respond(QTcpSocket* socket, const Request& request)
    {
        requests.push_back(request);
        const auto found = answers_.find(request.path);
        Answer answer = found != answers_.end() ? *found : Ok("not found");
        if (found == answers_.end()) answer.status = 404;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nConnection: close\r\n";
        for (const QByteArray& header : answer.headers) out += header + "\r\n";
        if (answer.announceLength) out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        out += "\r\n";
        out += answer.cutAfter < 0 ? answer.body : answer.body.left(answer.cutAfter);
        socket->write(out);
        if (!answer.stall) socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QByteArray, Answer> answers_;
};
