// qtrvns-mgmt against peers that misbehave, servers that require a client
// certificate, texts that cannot be sent and certificate files that must
// not be read: every failure ends in time, with its status and a log line
// that says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "silent_peer.h"
#include "syslog_capture.h"

namespace trvns_test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

SyslogCapture &programLog() {
    static SyslogCapture capture;
    return capture;
}

std::string clientConfig(int port, const std::string &extra, const std::string &certPath = "") {
    return "[nsserver]\nhost = 127.0.0.1\nport = " + std::to_string(port) + "\ncertpath = " +
           (certPath.empty() ? TestPki::get().caCert : certPath) + "\n" + extra;
}

class FailureEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        programLog().clear();
    }
    // Runs the program and measures how long it took.
    RunResult timedCli(const std::vector<std::string> &args, milliseconds *elapsed) {
        const Clock::time_point start = Clock::now();
        RunResult result = cli(args);
        *elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        return result;
    }
    // The log line containing `text`, waited for; the whole log otherwise.
    ::testing::AssertionResult logged(const std::string &text) {
        if (programLog().waitFor(text, std::chrono::seconds(5))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no log line with \"" << text << "\" in\n" << programLog().dump();
    }
};

TEST_F(FailureEndToEnd, MisbehavingPeersEndWithinTheDeadline) {
    SilentPeer silent;
    struct Case {
        const char *peer;
        int port;
        const char *timeout;
        std::function<void()> script;
        int status;
        milliseconds limit;
        const char *logLine;
    } cases[] = {
        {"never completes the handshake", silent.port(), "1", [] {}, 112, milliseconds(3000),
         "GetNamespaces failed: DEADLINE_EXCEEDED: Deadline Exceeded (no reply within 1 s)"},
        {"completes it and never answers", server().port(), "1.5", [] { server().holdCalls("GetNamespaces"); }, 112,
         milliseconds(3500), "GetNamespaces failed: DEADLINE_EXCEEDED: Deadline Exceeded (no reply within 1.5 s)"},
        {"answers after a delay shorter than the timeout", server().port(), "3",
         [] { server().delayCalls("GetNamespaces", milliseconds(700)); }, 0, milliseconds(5000), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.peer);
        server().clear();
        programLog().clear();
        c.script();
        writeFile(kClientConfig, clientConfig(c.port, std::string("timeout = ") + c.timeout + "\n"));
        milliseconds elapsed{};
        RunResult result = timedCli({"list", "-n"}, &elapsed);
        EXPECT_EQ(c.status, result.status) << result.out << result.err;
        EXPECT_LT(elapsed, c.limit);
        if (c.logLine != nullptr) {
            EXPECT_GE(elapsed, milliseconds(900)) << "failed before its deadline";
            EXPECT_EQ("Failed to list the QTRV Namespaces. Error:"
                      "Failed to establish connection with Namespace service!\n",
                      result.out);
            EXPECT_TRUE(logged(c.logLine));
        } else {
            EXPECT_EQ(0, programLog().count("failed:")) << programLog().dump();
        }
        server().clear();  // lets a held call go
    }
}

TEST_F(FailureEndToEnd, FailedCallLogsTheGrpcCause) {
    writeFile(kClientConfig, clientConfig(1, "timeout = 5\n"));
    RunResult result = cli({"list", "-n"});
    EXPECT_EQ(112, result.status);
    EXPECT_TRUE(logged("GetNamespaces failed: UNAVAILABLE: "));

    programLog().clear();
    writeFile(kClientConfig, clientConfig(server().port(), ""));
    server().failCalls("GetNamespaces");
    result = cli({"list", "-n"});
    EXPECT_EQ(112, result.status);
    EXPECT_TRUE(logged("GetNamespaces failed: UNAVAILABLE: scripted failure"));
}

TEST_F(FailureEndToEnd, NameThatIsNotUtf8IsRefusedBeforeSending) {
    RunResult result = cli({"create", "-d", "/TRVNS/NS1/caf\xe9"});
    EXPECT_NE(112, result.status);
    EXPECT_EQ(std::string::npos, result.out.find("connection")) << result.out;
    EXPECT_TRUE(server().requests().empty());
    EXPECT_TRUE(logged("CreateFolder not sent: path is not valid UTF-8"));
}

class MutualTls : public FailureEndToEnd {
protected:
    static RecordingServer &strictServer() {
        static RecordingServer *strict = new RecordingServer(ClientAuth::kRequire);  // lives as long as the process
        return *strict;
    }
    RunResult listWith(const std::string &keys) {
        writeFile(kClientConfig, clientConfig(strictServer().port(), "timeout = 10\n" + keys));
        return cli({"list", "-n"});
    }
    void SetUp() override {
        FailureEndToEnd::SetUp();
        strictServer().clear();
    }
};

TEST_F(MutualTls, TheRightPairIsAccepted) {
    const TestPki &pki = TestPki::get();
    RunResult result = listWith("clientcert = " + pki.clientCert + "\nclientkey = " + pki.clientKey + "\n");
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(1u, strictServer().requests().size());
}

TEST_F(MutualTls, WithoutAnAcceptedPairTheServerIsNotReached) {
    const TestPki &pki = TestPki::get();
    struct Case {
        const char *what;
        std::string keys;
        std::string logLine;
    } cases[] = {
        {"no client certificate", "", "GetNamespaces failed: UNAVAILABLE: "},
        {"a certificate of another authority",
         "clientcert = " + pki.otherClientCert + "\nclientkey = " + pki.otherClientKey + "\n",
         "GetNamespaces failed: UNAVAILABLE: "},
        {"the certificate only", "clientcert = " + pki.clientCert + "\n",
         "Unable to use clientcert " + pki.clientCert + ": clientkey is not set"},
        {"the key only", "clientkey = " + pki.clientKey + "\n",
         "Unable to use clientkey " + pki.clientKey + ": clientcert is not set"},
        {"a key file that does not exist", "clientcert = " + pki.clientCert + "\nclientkey = /etc/opt/none.key\n",
         "Unable to open file /etc/opt/none.key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        programLog().clear();
        RunResult result = listWith(c.keys);
        EXPECT_EQ(112, result.status) << result.out;
        EXPECT_TRUE(strictServer().requests().empty());
        EXPECT_TRUE(logged(c.logLine));
    }
}

TEST_F(FailureEndToEnd, CertificateFilesThatAreNotPlainFilesFailPromptly) {
    const std::string fifo = "/etc/opt/brenvik/qtrvns/cert.fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string tooLong = "/etc/opt/brenvik/qtrvns/long.pem";
    writeFile(tooLong, std::string((1 << 20) + 1, 'A'));
    const TestPki &pki = TestPki::get();
    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},
        {"/etc/opt/brenvik", "not a regular file"},
        {tooLong, "longer than 1048576 bytes"},
    };
    for (const Case &c : cases) {
        for (const std::string key : {"certpath", "clientcert", "clientkey"}) {
            SCOPED_TRACE(c.path + " as " + key);
            programLog().clear();
            // The file under test in one place, good files in the others.
            const std::string certPath = key == "certpath" ? c.path : pki.caCert;
            const std::string keys = "clientcert = " + (key == "clientcert" ? c.path : pki.clientCert) +
                                     "\nclientkey = " + (key == "clientkey" ? c.path : pki.clientKey) + "\n";
            writeFile(kClientConfig, clientConfig(server().port(), keys, certPath));
            milliseconds elapsed{};
            RunResult result = timedCli({"list", "-n"}, &elapsed);
            EXPECT_EQ(112, result.status) << result.out;
            EXPECT_LT(elapsed, milliseconds(10000));
            EXPECT_TRUE(logged("Unable to open file " + c.path + ": " + c.reason));
        }
    }
    EXPECT_TRUE(server().requests().empty());
    removeFile(fifo);
}

// gRPC trusts its own list of public authorities when it is given no root
// certificate.  Here that list holds the test authority, so a file that
// falls through to it would reach the server.
TEST_F(FailureEndToEnd, CertificateFilesWithoutTheirPemContentAreRefused) {
    const TestPki &pki = TestPki::get();
    const std::string dir = "/etc/opt/brenvik/qtrvns/";
    const std::string empty = dir + "empty.pem", garbage = dir + "garbage.pem", headerOnly = dir + "header.pem";
    writeFile(empty, "");
    writeFile(garbage, std::string("not a certificate\n\x01\x02\xff\n", 22));
    writeFile(headerOnly, "-----BEGIN CERTIFICATE-----\nnot base64 @@@\n-----END CERTIFICATE-----\n");
    const std::string encrypted = dir + "encrypted.key";
    writeFile(encrypted, "-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----\n");
    const std::string noCertificate = "holds no PEM certificate", noKey = "holds no PEM private key";
    struct Case {
        const char *key;  // the setting that names the file under test
        std::string path;
        std::string reason;
    } cases[] = {
        {"certpath", empty, noCertificate},
        {"certpath", garbage, noCertificate},
        {"certpath", headerOnly, noCertificate},
        {"certpath", pki.serverKey, noCertificate},  // a PEM block, but a key
        {"clientcert", empty, noCertificate},
        {"clientcert", pki.clientKey, noCertificate},
        {"clientkey", empty, noKey},
        {"clientkey", pki.clientCert, noKey},
        {"clientkey", encrypted, noKey},  // no passphrase can be given
    };
    for (const Case &c : cases) {
        const std::string key = c.key;
        SCOPED_TRACE(c.path + " as " + key);
        programLog().clear();
        server().clear();
        const std::string certPath = key == "certpath" ? c.path : pki.caCert;
        const std::string keys = key == "certpath" ? ""
                                 : "clientcert = " + (key == "clientcert" ? c.path : pki.clientCert) +
                                       "\nclientkey = " + (key == "clientkey" ? c.path : pki.clientKey) + "\n";
        writeFile(kClientConfig, clientConfig(server().port(), "timeout = 10\n" + keys, certPath));
        RunResult result = run("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + pki.caCert + " " + QTRVNS_MGMT + " list -n");
        EXPECT_EQ(112, result.status);
        EXPECT_EQ("serverConnect failed with retCode :112 \n", result.out);
        EXPECT_TRUE(logged("Unable to open file " + c.path + ": " + c.reason));
        EXPECT_EQ(0, programLog().count("GetNamespaces failed")) << "a channel was built";
        EXPECT_TRUE(server().requests().empty());
    }
    // The same setting with the authority's file connects.
    writeFile(kClientConfig, clientConfig(server().port(), "timeout = 10\n"));
    RunResult result = run("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + pki.caCert + " " + QTRVNS_MGMT + " list -n");
    EXPECT_EQ(0, result.status) << result.out;
    for (const std::string &file : {empty, garbage, headerOnly, encrypted}) removeFile(file);
}

}  // namespace
}  // namespace trvns_test
