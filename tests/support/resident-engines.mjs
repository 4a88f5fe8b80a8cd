// The geometry tool's resident engines as the system shows them: each listens on an abstract Unix
// socket named "quvo-maniquvo-cli/UID/PARENT/KEY", which /proc/net/unix lists with a leading "@"
// (and the zero bytes that pad the name as more "@").
import fs from 'node:fs';
import os from 'node:os';

// The listening sockets of this user's resident engines that serve the process `parent`, as
// { name, inode }, the name without its padding.
export function residentEngineSockets(parent) {
  return fs.readFileSync('/proc/net/unix', 'utf8').split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length >= 8 && fields[3] === '00010000' && fields[7].startsWith(`@quvo-maniquvo-cli/${os.userInfo().uid}/${parent}/`))
    .map((fields) => ({ name: fields[7].replace(/@+$/, ''), inode: fields[6] }));
}
