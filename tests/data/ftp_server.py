"""A small FTP server for the download tests.

Usage: ftp_server.py FOLDER
Serves FOLDER to the user ftpuser / ftppass and FOLDER/public to anonymous
users, read-only; writes its port to FOLDER/port once it listens.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

folder = sys.argv[1]
logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user("ftpuser", "ftppass", folder, perm="elr")
authorizer.add_anonymous(os.path.join(folder, "public"))
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
port = server.socket.getsockname()[1]
with open(os.path.join(folder, "port.part"), "w") as f:
    f.write(str(port))
os.rename(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
server.serve_forever()
