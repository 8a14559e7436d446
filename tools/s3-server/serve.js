// Starts s3rver on 127.0.0.1 on a free port for the storage tests and the demo.
//   node serve.js <data folder> <bucket>...
// The key pair comes from S3_SERVER_ACCESS_KEY_ID and S3_SERVER_SECRET_ACCESS_KEY.
// Prints "port <n>" once listening; stops when its standard input closes, so
// it never outlives the process that started it.
'use strict';

const crypto = require('crypto');
const S3rver = require('s3rver');
const AWSAccount = require('s3rver/lib/models/account');

const [directory, ...buckets] = process.argv.slice(2);
const keyId = process.env.S3_SERVER_ACCESS_KEY_ID;
const secret = process.env.S3_SERVER_SECRET_ACCESS_KEY;
if (!directory || !keyId || !secret) {
  process.stderr.write('usage: S3_SERVER_ACCESS_KEY_ID=.. S3_SERVER_SECRET_ACCESS_KEY=.. node serve.js <folder> <bucket>...\n');
  process.exit(2);
}
// Only the given pair is accepted, and signatures are checked.
AWSAccount.DUMMY_ACCOUNT.revokeAccessKey('S3RVER');
AWSAccount.DUMMY_ACCOUNT.createKeyPair(keyId, secret);

const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  allowMismatchedSignatures: false,
  vhostBuckets: false,
  configureBuckets: buckets.map((name) => ({ name })),
});

// s3rver accepts any Signature Version 4 from a known key id without checking
// it; this checks the header form that the kit sends before s3rver sees it.
function rfc3986(text) {
  return encodeURIComponent(text).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());
}
function canonicalQuery(raw) {
  if (!raw) return '';
  const pairs = raw.split('&').filter((p) => p.length > 0).map((p) => {
    const eq = p.indexOf('=');
    const name = decodeURIComponent((eq < 0 ? p : p.slice(0, eq)).replace(/\+/g, ' '));
    const value = eq < 0 ? '' : decodeURIComponent(p.slice(eq + 1).replace(/\+/g, ' '));
    return [rfc3986(name), rfc3986(value)];
  });
  pairs.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
  return pairs.map(([n, v]) => `${n}=${v}`).join('&');
}
function hmac(key, text) {
  return crypto.createHmac('sha256', key).update(text, 'utf8').digest();
}
function signatureProblem(req) {
  const auth = req.headers.authorization;
  if (!auth) return 'no Authorization header';
  const match = /^AWS4-HMAC-SHA256 Credential=([^/]+)\/(\d{8})\/([^/]+)\/s3\/aws4_request, ?SignedHeaders=([^,]+), ?Signature=([0-9a-f]{64})$/.exec(auth);
  if (!match) return 'an Authorization header of another form';
  const [, id, day, region, signedHeaders, signature] = match;
  if (id !== keyId) return 'an unknown key id';
  const amzDate = req.headers['x-amz-date'];
  if (!amzDate || !amzDate.startsWith(day)) return 'no matching x-amz-date';
  const payload = req.headers['x-amz-content-sha256'];
  if (!payload) return 'no x-amz-content-sha256';
  const names = signedHeaders.split(';');
  if (!names.includes('host') || !names.includes('x-amz-date') || !names.includes('x-amz-content-sha256'))
    return 'headers left unsigned';
  const url = req.url;
  const q = url.indexOf('?');
  const path = q < 0 ? url : url.slice(0, q);
  const query = q < 0 ? '' : url.slice(q + 1);
  const headers = names.map((n) => `${n}:${String(req.headers[n] || '').trim().replace(/\s+/g, ' ')}\n`).join('');
  const canonical = [req.method, path, canonicalQuery(query), headers, signedHeaders, payload].join('\n');
  const scope = `${day}/${region}/s3/aws4_request`;
  const toSign = ['AWS4-HMAC-SHA256', amzDate, scope,
    crypto.createHash('sha256').update(canonical, 'utf8').digest('hex')].join('\n');
  const key = hmac(hmac(hmac(hmac('AWS4' + secret, day), region), 's3'), 'aws4_request');
  const expected = hmac(key, toSign).toString('hex');
  return expected === signature ? null : 'a signature that does not match';
}
server.middleware.unshift(async (ctx, next) => {
  const problem = signatureProblem(ctx.req);
  if (problem) {
    ctx.status = 403;
    ctx.type = 'application/xml';
    ctx.body = '<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>SignatureDoesNotMatch</Code>' +
      `<Message>The request carried ${problem}.</Message></Error>`;
    return;
  }
  await next();
});

server.run().then(
  (address) => process.stdout.write(`port ${address.port}\n`),
  (error) => {
    process.stderr.write(`s3rver did not start: ${error.message}\n`);
    process.exit(1);
  });

process.stdin.resume();
process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
