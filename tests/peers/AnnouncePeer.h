/*
 * Starts the Python peer script under python3, reads its first stdout line as a JSON object
 * holding the server and screen ports, and treats every later line as one JSON record. records()
 * takes in whatever lines are ready without blocking and adds them to m_all, so messages(),
 * errors() and events() always filter the whole history received so far. Check ok() before using
 * the ports. The destructor kills the script and waits up to 2 s for it to exit.
 */
#pragma once

// Runs tests/peers/announce_peer.py, the stand-in calling server and door
// screen, and collects what it received.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace usws::testing {

class AnnouncePeer
{
public:
    explicit AnnouncePeer(const QStringList &args = {})
    {
        m_proc.setProgram(QStringLiteral("python3"));
        // USWS_SOURCE_DIR is joined to the script path as an adjacent string literal at compile
        // time; caller arguments follow the script path.
        m_proc.setArguments(QStringList{QStringLiteral(USWS_SOURCE_DIR "/tests/peers/announce_peer.py")} + args);
        // The script's stderr goes straight to the test's stderr, so stdout carries only JSON
        // lines.
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start();
        // If the start or the first output takes more than 5 s, both ports stay 0 and ok() returns
        // false.
        if (!m_proc.waitForStarted(5000) || !m_proc.waitForReadyRead(5000))
            return;
        // A missing or non-numeric key gives toInt() 0, which also makes ok() false.
        const QJsonObject ports = QJsonDocument::fromJson(m_proc.readLine()).object();
        serverPort = ports.value(QStringLiteral("server_port")).toInt();
        screenPort = ports.value(QStringLiteral("screen_port")).toInt();
    }
    ~AnnouncePeer()
    {
        m_proc.kill();
        m_proc.waitForFinished(2000);
    }
    bool ok() const { return serverPort > 0 && screenPort > 0; }

    // Every record received so far.
    QList<QJsonObject> records()
    {
        // waitForReadyRead(0) only polls, so this loop takes in buffered and newly arrived lines
        // and ends as soon as a zero-wait poll finds nothing new.
        while (m_proc.canReadLine() || m_proc.waitForReadyRead(0)) {
            while (m_proc.canReadLine())
                m_all << QJsonDocument::fromJson(m_proc.readLine()).object();
            if (!m_proc.waitForReadyRead(0))
                break;
        }
        return m_all;
    }
    // The messages that reached one peer ("server-udp", "server-tcp", "screen"), as raw bytes.
    QList<QByteArray> messages(const QString &peer)
    {
        QList<QByteArray> out;
        for (const QJsonObject &r : records())
            if (r.value(QStringLiteral("peer")).toString() == peer && r.contains(QStringLiteral("hex")) &&
                !r.contains(QStringLiteral("error")))
                out << QByteArray::fromHex(r.value(QStringLiteral("hex")).toString().toLatin1());
        return out;
    }
    QStringList errors()
    {
        QStringList out;
        for (const QJsonObject &r : records())
            if (r.contains(QStringLiteral("error")))
                out << r.value(QStringLiteral("error")).toString();
        return out;
    }
    // Counts records whose event and peer both match; records with neither key never count.
    int events(const QString &event, const QString &peer)
    {
        int n = 0;
        for (const QJsonObject &r : records())
            if (r.value(QStringLiteral("event")).toString() == event &&
                r.value(QStringLiteral("peer")).toString() == peer)
                ++n;
        return n;
    }

    int serverPort = 0;
    int screenPort = 0;

private:
    QProcess m_proc;
    QList<QJsonObject> m_all;
};

} // namespace usws::testing
