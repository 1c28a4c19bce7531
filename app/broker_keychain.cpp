/*
 * Keeps the broker password through QtKeychain under one fixed service name, with the key formed
 * from user and broker address. Each call creates a job that deletes itself after finishing, sets
 * the key, connects the finished signal when a callback is given, and starts it. A read passes the
 * password only when there is no error; a write reports success and the error text; a delete
 * reports nothing.
 */
#include "app/broker_keychain.h"

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("ORVEX-Zevor MQTT broker");

QString keyOf(const std::string& url, const std::string& user) {
  return QString::fromStdString(user + "@" + url);
}

}  // namespace

void ReadBrokerPassword(const std::string& url, const std::string& user, KeychainDone done) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(true);
  job->setKey(keyOf(url, user));
  QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
    auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
    const bool ok = read->error() == QKeychain::NoError;
    done(ok, ok ? read->textData().toStdString() : std::string(),
         read->errorString().toStdString());
  });
  job->start();
}

void WriteBrokerPassword(const std::string& url, const std::string& user,
                         const std::string& password, KeychainDone done) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setAutoDelete(true);
  job->setKey(keyOf(url, user));
  job->setTextData(QString::fromStdString(password));
  QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
    done(j->error() == QKeychain::NoError, std::string(), j->errorString().toStdString());
  });
  job->start();
}

void DeleteBrokerPassword(const std::string& url, const std::string& user) {
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setAutoDelete(true);
  job->setKey(keyOf(url, user));
  job->start();
}
