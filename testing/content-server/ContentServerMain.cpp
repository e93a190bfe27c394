// content-server --port N --data DIR
// Serves the local content server on 127.0.0.1:N (0 = a free port) from DIR, generating sample data into
// an empty DIR. Prints the port on standard output (one line), then serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "testing/content-server/ContentServer.h"

int main(int argc, char** argv) {
    long port = 0;
    std::string data;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end || port < 0 || port > 65535) {
                std::cerr << "content-server: bad port\n";
                return 2;
            }
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else {
            std::cerr << "usage: content-server --port N --data DIR\n";
            return 2;
        }
    }
    if (data.empty()) {
        std::cerr << "usage: content-server --port N --data DIR\n";
        return 2;
    }

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    content_server::ContentServer server;
    auto status = server.start(data, static_cast<uint16_t>(port));
    if (!status) {
        std::cerr << "content-server: " << status.error().message << "\n";
        return 1;
    }
    std::cout << server.port() << std::endl;
    std::cerr << "content-server: serving " << data << " on " << server.baseUrl() << "\n";
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
    return 0;
}
