#pragma once
// The cloud object store over the Parse-compatible REST API. The calls run
// one after another in the order they were made:
//   count   GET  <base>/classes/<class>?where=<json>&count=1&limit=0
//   first   GET  <base>/classes/<class>?where=<json>&order=createdAt,objectId&limit=1
//   create  POST <base>/classes/<class>          (JSON body of the fields)
//   update  PUT  <base>/classes/<class>/<id>     (JSON body of the fields, never objectId)
// with the headers X-Parse-Application-Id and X-Parse-REST-API-Key. A
// transport carries them (RestTransport.h): on the desktop libcurl on one
// worker thread, in the browser the page's fetch() between frames; building
// the requests, reading the answers and delivering the results is this
// class's on both.
//
// https verifies the server's certificate and host name; plain http is
// refused for any host but loopback unless allowInsecureHttp is set, since
// the key would travel in clear. Every request is bounded by the connect and
// total time-outs, and Shutdown() abandons the one in flight at once.

#include "engine/cloud/CloudStore.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class RestTransport;

struct RestCloudStoreDef {
    // The API root, e.g. "https://cloud.example.org/parse" or, for tests,
    // "http://127.0.0.1:1337/parse".
    std::string baseUrl;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    bool allowInsecureHttp = false;
    // Answers longer than this fail with CloudErrorKind::BadResponse.
    std::size_t maxAnswerBytes = 4u << 20;
};

class RestCloudStore final : public CloudStore {
public:
    // Throws std::invalid_argument for a URL that is not http(s) with a host,
    // that carries a user name, password, query or fragment, or that is plain
    // http to a host other than loopback without allowInsecureHttp; and for
    // time-outs that are not positive.
    RestCloudStore(RestCloudStoreDef def, MainThreadQueue& queue);
    // Over the given transport instead of the platform's (tests script one);
    // the same checks.
    RestCloudStore(RestCloudStoreDef def, std::unique_ptr<RestTransport> transport, MainThreadQueue& queue);
    ~RestCloudStore() override;

    void Initialize(std::string appId, std::string key) override;
    void CountAsync(const CloudQuery& query, CountCallback done) override;
    void FirstAsync(const CloudQuery& query, FirstCallback done) override;
    void SaveAsync(CloudObject object, SaveCallback done) override;
    void Shutdown() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
