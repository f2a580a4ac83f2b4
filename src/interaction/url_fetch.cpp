#include "interaction/url_fetch.h"

#include "interaction/logging.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

UrlFetch::UrlFetch(const QList<QUrl>& urls, const QString& folder, qint64 maxBytes, Delivered delivered,
                   QObject* parent)
    : QObject(parent), net_(new QNetworkAccessManager(this)), folder_(folder), maxBytes_(maxBytes),
      delivered_(std::move(delivered))
{
    QDir().mkpath(folder_);
    // The user's pictures pass through here: for the user's eyes only, like the library folder.
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A server that stops answering must not keep a drop waiting for ever.
    net_->setTransferTimeout(30000);
    for (int i = 0; i < urls.size(); ++i)
        start(i, urls[i]);
    if (running_ == 0) finished();
}

UrlFetch::~UrlFetch()
{
    // Gone before every answer came (the view closed): nothing more is reported, and no partial
    // file stays behind.
    const auto replies = net_->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    for (const auto& file : files_) {
        if (file->isOpen()) {
            file->close();
            file->remove();
        }
    }
    QDir().rmdir(folder_);
}

void UrlFetch::start(int index, const QUrl& url)
{
    // Each link gets a file of its own: names from the web can't be trusted, so they aren't used.
    auto file = std::make_shared<QFile>(QDir(folder_).filePath(QStringLiteral("photo-%1").arg(index)));
    files_.push_back(file);
    if (!file->open(QIODevice::WriteOnly)) {
        // Reported later, like every other answer, so the receiver never runs inside a drop.
        ++running_;
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                if (delivered_) delivered_(index, QString());
                --running_;
                finished();
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = net_->get(request);
    ++running_;
    auto tooBig = std::make_shared<bool>(false);
    auto keep = [this, reply, file, tooBig] {
        if (*tooBig) return;
        const QByteArray chunk = reply->readAll();
        if (file->size() + chunk.size() > maxBytes_ || file->write(chunk) != chunk.size()) {
            *tooBig = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, tooBig] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes_) {
            *tooBig = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, keep);
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, tooBig, keep, index] {
        if (!*tooBig && reply->error() == QNetworkReply::NoError) keep();
        file->close();
        const bool ok = !*tooBig && reply->error() == QNetworkReply::NoError && file->size() > 0;
        if (!ok) {
            qCWarning(lcInteraction).noquote()
                << "could not fetch" << reply->url().toDisplayString()
                << (*tooBig ? QStringLiteral("(larger than the limit)") : reply->errorString());
            file->remove();
        }
        reply->deleteLater();
        if (delivered_) delivered_(index, ok ? file->fileName() : QString());
        --running_;
        finished();
    });
}

void UrlFetch::finished()
{
    if (running_ > 0) return;
    // The folder was only a place to land in; once every file is taken it goes too.
    QDir().rmdir(folder_);
    deleteLater();
}
