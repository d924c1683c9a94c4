#!/usr/bin/python3
"""A stand-in for the maker's web service, for the tests of the internet layer.

On 127.0.0.1 only it serves:
  port            HTTPS with the certificate the tests trust (cert.pem / key.pem of the state folder);
  untrusted_port  HTTPS with a certificate nobody trusts (untrusted.pem / untrusted-key.pem);
  proxy_port      a plain proxy: 407 until a request carries Proxy-Authorization, then CONNECT tunnels
                  to the HTTPS port above and nowhere else.
Each port number is written to a file of that name in the state folder ("port" last).

Every request is appended as one JSON line to requests.jsonl; uploads (multipart/form-data) are parsed
with the standard e-mail parser and recorded part by part with the parser's defects.

script.json (reread for every request) maps path prefixes (the longest matching one wins) to answers:
  {"status": 200, "body": "text", "body_size": N, "delay_ms": 0, "length_lie": 0, "no_length": false,
   "location": "..."}
"body" is sent as UTF-8, "body_hex" as the bytes it spells; "body_size" sends N bytes of "x" instead; "length_lie" announces that many
bytes more than are sent; "no_length" sends no Content-Length. Every answer closes its connection.
"close": true reads the request and closes the connection without any answer. "zip_search": [texts]
checks the upload's "report" part as a zip (recorded as "report_zip": its entry names, the testzip
result, and which texts occur in any entry in UTF-8 or UTF-16 LE).
"""

import argparse
import base64
import binascii
import email.parser
import email.policy
import http.server
import json
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time

STATE = None
SERVICE_PORT = 0
LOG_LOCK = threading.Lock()


def state_file(name):
    return os.path.join(STATE, name)


def write_atomic(name, text):
    tmp = state_file(name + '.tmp')
    with open(tmp, 'w') as f:
        f.write(text)
    os.replace(tmp, state_file(name))


def record(entry):
    entry['time'] = time.time()
    line = json.dumps(entry, ensure_ascii=True) + '\n'
    with LOG_LOCK:
        with open(state_file('requests.jsonl'), 'a') as f:
            f.write(line)


def load_script():
    try:
        with open(state_file('script.json'), 'rb') as f:
            data = json.loads(f.read().decode('utf-8'))
        return data if isinstance(data, dict) else {}
    except (OSError, ValueError):
        return {}


def answer_for(path):
    best, answer = -1, None
    for prefix, value in load_script().items():
        if path.startswith(prefix) and len(prefix) > best and isinstance(value, dict):
            best, answer = len(prefix), value
    return answer


def text_of(data):
    if len(data) > 4096:
        return None
    return data.decode('utf-8', errors='replace')


def parse_multipart(content_type, body):
    raw = b'Content-Type: ' + content_type.encode('latin-1') + b'\r\nMIME-Version: 1.0\r\n\r\n' + body
    msg = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(raw)
    result = {
        'boundary': msg.get_boundary(),
        'defects': [type(d).__name__ for d in msg.defects],
        'preamble': msg.preamble,
        'epilogue': msg.epilogue,
        'parts': [],
    }
    if not msg.is_multipart():
        result['defects'].append('NotMultipart')
        return result
    for part in msg.get_payload():
        payload = part.get_payload(decode=True) or b''
        result['parts'].append({
            'name': part.get_param('name', header='content-disposition'),
            'filename': part.get_filename(),
            'content_type': part.get('Content-Type'),
            'headers': [k + ': ' + str(v) for k, v in part.items()],
            'size': len(payload),
            'crc32': binascii.crc32(payload),
            'text': text_of(payload),
            'defects': [type(d).__name__ for d in part.defects],
        })
    return result


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    kind = 'service'

    def setup(self):
        self.request.settimeout(30)
        self.request = self.server.context.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, *args):
        pass

    def handle(self):
        try:
            super().handle()
        except (OSError, ssl.SSLError):
            pass

    def read_body(self):
        length = int(self.headers.get('Content-Length') or 0)
        chunks, left = [], length
        while left > 0:
            chunk = self.rfile.read(min(left, 1 << 20))
            if not chunk:
                break
            chunks.append(chunk)
            left -= len(chunk)
        return b''.join(chunks)

    def serve(self):
        body = self.read_body() if self.command == 'POST' else b''
        entry = {
            'kind': self.kind,
            'method': self.command,
            'path': self.path,
            'headers': {k.lower(): v for k, v in self.headers.items()},
            'body_size': len(body),
            'body_crc32': binascii.crc32(body),
        }
        ctype = self.headers.get('Content-Type') or ''
        answer = answer_for(self.path) or {}
        if ctype.lower().startswith('multipart/'):
            entry['upload'] = parse_multipart(ctype, body)
            entry['body_tail'] = body[-64:].decode('latin-1')
            if 'zip_search' in answer:
                entry['report_zip'] = inspect_report_zip(ctype, body, answer['zip_search'])
        elif body:
            entry['body_text'] = text_of(body)
        record(entry)

        if answer.get('close'):
            close_without_answer(self)
            return
        status = int(answer.get('status', 200))
        if 'body_size' in answer:
            content = None
            size = int(answer['body_size'])
        elif 'body_hex' in answer:
            content = bytes.fromhex(str(answer['body_hex']))
            size = len(content)
        else:
            content = str(answer.get('body', 'ok\n' if self.command == 'GET' else 'OK')).encode('utf-8')
            size = len(content)
        if answer.get('delay_ms'):
            time.sleep(int(answer['delay_ms']) / 1000.0)
        self.send_response(status)
        if answer.get('location'):
            self.send_header('Location', answer['location'])
        if status == 401:
            self.send_header('WWW-Authenticate', 'Basic realm="service"')
        self.send_header('Content-Type', 'text/plain; charset=utf-8')
        lie = int(answer.get('length_lie', 0) or 0)
        if not answer.get('no_length'):
            self.send_header('Content-Length', str(size + lie))
        # Every request on a connection of its own: a kept one (or a kept proxy tunnel) would carry a
        # later request that should have taken another way.
        self.send_header('Connection', 'close')
        self.close_connection = True
        self.end_headers()
        if self.command == 'HEAD':
            return
        if content is not None:
            self.wfile.write(content)
        else:
            block = b'x' * 65536
            left = size
            while left > 0:
                n = min(left, len(block))
                self.wfile.write(block[:n])
                left -= n
        self.wfile.flush()

    do_GET = serve
    do_POST = serve
    do_HEAD = serve


class UntrustedHandler(ServiceHandler):
    kind = 'untrusted'


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler, cert, key, port=0):
        super().__init__(('127.0.0.1', port), handler)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(state_file(cert), state_file(key))

    def handle_error(self, request, client_address):
        pass


def read_head(sock):
    """The request line and headers of one proxy request, or None when the client went away."""
    data = b''
    while b'\r\n\r\n' not in data:
        chunk = sock.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > 65536:
            return None
    head, _, rest = data.partition(b'\r\n\r\n')
    lines = head.decode('latin-1').split('\r\n')
    parts = lines[0].split(' ')
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(':')
        headers[name.strip().lower()] = value.strip()
    return parts, headers, rest


def credentials(value):
    if not value or not value.lower().startswith('basic '):
        return None
    try:
        raw = base64.b64decode(value[6:].strip())
    except (ValueError, binascii.Error):
        return {'raw_hex': value}
    try:
        utf8 = raw.decode('utf-8')
    except UnicodeDecodeError:
        utf8 = None
    return {'utf8': utf8, 'latin1': raw.decode('latin-1'), 'hex': raw.hex()}


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        sock.settimeout(30)
        try:
            while True:
                got = read_head(sock)
                if got is None:
                    return
                parts, headers, rest = got
                method = parts[0] if parts else ''
                target = parts[1] if len(parts) > 1 else ''
                length = int(headers.get('content-length') or 0)
                while len(rest) < length:
                    chunk = sock.recv(65536)
                    if not chunk:
                        return
                    rest += chunk
                auth = headers.get('proxy-authorization')
                record({'kind': 'proxy', 'method': method, 'path': target, 'headers': headers,
                        'proxy_credentials': credentials(auth)})
                if not auth:
                    body = b'proxy authentication required'
                    sock.sendall(b'HTTP/1.1 407 Proxy Authentication Required\r\n'
                                 b'Proxy-Authenticate: Basic realm="proxy"\r\n'
                                 b'Content-Length: ' + str(len(body)).encode() + b'\r\n\r\n' + body)
                    continue
                host, _, port = target.rpartition(':')
                if method != 'CONNECT' or host not in ('localhost', '127.0.0.1') or port != str(SERVICE_PORT):
                    body = b'forbidden'
                    sock.sendall(b'HTTP/1.1 403 Forbidden\r\nContent-Length: ' + str(len(body)).encode() +
                                 b'\r\nConnection: close\r\n\r\n' + body)
                    return
                upstream = socket.create_connection(('127.0.0.1', SERVICE_PORT), timeout=30)
                sock.sendall(b'HTTP/1.1 200 Connection established\r\n\r\n')
                tunnel(sock, upstream)
                return
        except OSError:
            pass


def tunnel(a, b):
    try:
        while True:
            ready, _, _ = select.select([a, b], [], [], 60)
            if not ready:
                return
            for s in ready:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    finally:
        b.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass


def close_without_answer(handler):
    """Ends the connection as a service that went away mid-request would: no status line at all."""
    handler.close_connection = True
    try:
        handler.request.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def inspect_report_zip(content_type, body, search):
    import io
    import zipfile
    raw = b'Content-Type: ' + content_type.encode('latin-1') + b'\r\nMIME-Version: 1.0\r\n\r\n' + body
    msg = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(raw)
    if not msg.is_multipart():
        return {'error': 'not multipart'}
    for part in msg.get_payload():
        if part.get_param('name', header='content-disposition') != 'report':
            continue
        data = part.get_payload(decode=True) or b''
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as z:
                names = z.namelist()
                bad = z.testzip()
                contents = [z.read(n) for n in names]
        except (zipfile.BadZipFile, OSError, ValueError, RuntimeError) as e:
            return {'error': type(e).__name__ + ': ' + str(e), 'size': len(data)}
        found = []
        for text in search:
            forms = (text.encode('utf-8'), text.encode('utf-16-le'))
            if any(f in c for c in contents for f in forms):
                found.append(text)
        return {'names': names, 'testzip': bad, 'found': found, 'size': len(data)}
    return {'error': 'no report part'}


def main():
    global STATE, SERVICE_PORT
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--state-dir', required=True)
    parser.add_argument('--lifetime', type=int, default=3600)
    args = parser.parse_args()
    STATE = os.path.abspath(args.state_dir)

    service = TlsServer(ServiceHandler, 'cert.pem', 'key.pem', args.port)
    SERVICE_PORT = service.server_address[1]
    untrusted = TlsServer(UntrustedHandler, 'untrusted.pem', 'untrusted-key.pem')
    proxy = ProxyServer(('127.0.0.1', 0), ProxyHandler)
    for server in (service, untrusted, proxy):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    write_atomic('untrusted_port', str(untrusted.server_address[1]))
    write_atomic('proxy_port', str(proxy.server_address[1]))
    write_atomic('port', str(SERVICE_PORT))
    time.sleep(args.lifetime)
    return 0


if __name__ == '__main__':
    sys.exit(main())
