#include "filechangewatch.h"

namespace platform::data {

void FileChangeWatch::watch(DataServer *server)
{
    if (server == server_)
        return;
    if (server_)
        server_->UnRegisterClient(this);
    server_ = server;
    if (server_)
        server_->RegisterClient(this);
}

void FileChangeWatch::Notify(int code, const Value &)
{
    if (code == kNotifyFileChange)
        renew_();
}

void FileChangeWatch::ServerGone(DataServer *server)
{
    if (server == server_)
        server_ = nullptr;
}

}  // namespace platform::data
