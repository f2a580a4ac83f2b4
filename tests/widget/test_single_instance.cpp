// The running instance's side of a second start: what arrives on its socket, in whatever pieces,
// becomes one request, and anything else is dropped with the connection.
#include "app/single_instance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SingleInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(running.claim());
    }

    /// Connects to the running instance and sends `pieces` one by one, letting events run in
    /// between; returns whether the instance hung up afterwards.
    bool send(const QList<QByteArray>& pieces, bool hangUp = false)
    {
        QLocalSocket s;
        s.connectToServer(dir.filePath("strandel.socket"));
        if (!s.waitForConnected(1000)) return false;
        for (const QByteArray& piece : pieces) {
            s.write(piece);
            s.flush();
            QTest::qWait(20);
        }
        if (hangUp) s.disconnectFromServer();
        return QTest::qWaitFor([&] { return s.state() == QLocalSocket::UnconnectedState; }, 2000);
    }

    QTemporaryDir dir;
    SingleInstance running{dir.path()};
};

TEST_F(SingleInstanceTest, ARequestInPiecesIsReadWhole)
{
    QSignalSpy opened(&running, &SingleInstance::filesOpened);
    QSignalSpy reopened(&running, &SingleInstance::reopened);
    const QByteArray wire =
        InstanceMessage{InstanceMessage::Kind::open, {"/home/a/b c.jpg", "/x.webp"}}.encode();
    EXPECT_TRUE(send({wire.first(3), wire.mid(3, 9), wire.mid(12)}));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toStringList(), (QStringList{"/home/a/b c.jpg", "/x.webp"}));
    EXPECT_EQ(reopened.count(), 0);

    EXPECT_TRUE(send({"reo", "pen\n"}));
    EXPECT_EQ(reopened.count(), 1);

    // A second launch as the program makes it (in this one thread the sender can't see the
    // hang-up, which comes once events run again): the running one gets the files.
    SingleInstance second(dir.path());
    EXPECT_FALSE(second.claim(InstanceMessage{InstanceMessage::Kind::open, {"/y.gif"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 2; }, 2000));
    EXPECT_EQ(opened[1][0].toStringList(), QStringList{"/y.gif"});
}

TEST_F(SingleInstanceTest, MalformedOrUnfinishedMessagesAreDroppedWithTheConnection)
{
    QSignalSpy opened(&running, &SingleInstance::filesOpened);
    QSignalSpy reopened(&running, &SingleInstance::reopened);
    EXPECT_TRUE(send({"open\nrelative/path.jpg\n.\n"}));
    EXPECT_TRUE(send({"shutdown\n"}));
    EXPECT_TRUE(send({"open\n/a.jpg\n"}, true)); // hung up before the end
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(reopened.count(), 0);
    // The instance still answers afterwards.
    EXPECT_TRUE(send({"reopen\n"}));
    EXPECT_EQ(reopened.count(), 1);
}

} // namespace
