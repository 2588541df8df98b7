/*
 * Each call runs on a temporary HttpSession, whose curl handle is released as soon as the request
 * returns or throws.
 */
#include "net/http_client.h"

#include "net/http_session.h"

namespace kelp::net {

HttpResponse Get(const std::string& url, const HttpOptions& options) {
    return HttpSession().Get(url, options);
}

HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file,
                       const HttpOptions& options) {
    return HttpSession().GetToFile(url, file, options);
}

} // namespace kelp::net
