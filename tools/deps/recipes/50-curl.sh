# libcurl for HTTP(S) through Schannel, static. No CA path of the build machine is compiled
# in; LDAP and every protocol but HTTP are left out, and so is what a POST of statistics never
# uses (cookies, forms, .netrc, DNS over HTTPS, HSTS and Alt-Svc caches, the progress meter).
DEP_PACKAGE=curl
dep_build() {
  cmake_build_install "$1" "$2" "$3" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_DISABLE_LDAP=ON \
    -DHTTP_ONLY=ON -DENABLE_UNICODE=ON -DCURL_ZLIB=OFF -DCURL_USE_LIBSSH2=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF \
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_PROGRESS_METER=ON
}
