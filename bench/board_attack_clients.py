#!/usr/bin/env python3
"""Hostile and busy clients for bench/board_attacks.sh, each bounded in count
and seconds, each talking to a board on loopback only.

    board_attack_clients.py slow-readers PORT PATH COUNT SECONDS
    board_attack_clients.py half-sent PORT COUNT SECONDS ADDRESSES
    board_attack_clients.py registrations PORT COUNT SECONDS
    board_attack_clients.py laps PORT TOKEN SECONDS THREADS IDS BODY...
    board_attack_clients.py lap-variants TRACK SCRIPT FOLDER
    board_attack_clients.py verdicts PORT TOKEN TRACK REPLAY SCRIPT...
    board_attack_clients.py uploads PORT TOKEN PICTURES...
    board_attack_clients.py track-variants PICTURE COUNT FOLDER
    board_attack_clients.py mutate-keys SCRIPT COUNT FOLDER SEED

Each prints one line of what it saw (for the bench's table).
"""
import collections
import http.client
import json
import os
import random
import select
import socket
import sys
import threading
import time

HOST = "127.0.0.1"


def loopback(address):
    if not address.startswith("127."):
        sys.exit("board_attack_clients: %s is not a loopback address" % address)
    return address


def slow_readers(port, path, count, seconds):
    """COUNT connections each asking for PATH and reading a KiB every 0.25 s."""
    socks = []
    for _ in range(count):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.settimeout(2)
        try:
            s.connect((HOST, port))
            s.sendall(("GET %s HTTP/1.1\r\nHost: bench\r\n\r\n" % path).encode())
            socks.append(s)
        except OSError:
            s.close()
    end = time.monotonic() + seconds
    got = 0
    cut = 0
    while socks and time.monotonic() < end:
        for s in list(socks):
            try:
                b = s.recv(1024)
            except (socket.timeout, BlockingIOError):
                continue
            except OSError:
                b = b""
            if not b:
                cut += 1
                socks.remove(s)
                s.close()
            got += len(b)
        time.sleep(0.25)
    print("%d readers, %d cut by the server, %.1f MB read" % (count, cut, got / 1e6))
    for s in socks:
        s.close()


def half_sent(port, count, seconds, addresses):
    """COUNT connections, spread over ADDRESSES, each sending a request's head
    a header line each second and never its end; one the server closes is
    opened again at once (as slowhttptest does), so COUNT stay at it."""
    head = b"POST /api/laps HTTP/1.1\r\nHost: bench\r\nContent-Type: application/json\r\n"

    def opened(i):
        s = socket.socket()
        s.settimeout(1)
        try:
            s.bind((loopback(addresses[i % len(addresses)]), 0))
            s.connect((HOST, port))
            s.sendall(head)
            return s
        except OSError:
            s.close()
            return None

    socks = [opened(i) for i in range(count)]
    first = sum(1 for s in socks if s)
    reopened = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(1)
        for i, s in enumerate(socks):
            if s:
                try:
                    # Anything to read is the server's end: a 408, or none.
                    if not select.select([s], [], [], 0)[0]:
                        s.sendall(b"X-Wait: %d\r\n" % random.randrange(1000))
                        continue
                except OSError:
                    pass
                s.close()
            socks[i] = opened(i)
            reopened += 1
    print("%d of %d held at first, %d opened again as the server closed them, %d held at the end" %
          (first, count, reopened, sum(1 for s in socks if s)))
    for s in socks:
        if s:
            s.close()


def post(conn, path, body, headers):
    conn.request("POST", path, body, headers)
    r = conn.getresponse()
    return r.status, r.read()


def registrations(port, count, seconds):
    """Up to COUNT new players from one address, on 4 kept-alive connections."""
    statuses = collections.Counter()
    lock = threading.Lock()
    end = time.monotonic() + seconds
    next_name = [0]

    def run(worker):
        conn = http.client.HTTPConnection(HOST, port, timeout=5)
        while time.monotonic() < end:
            with lock:
                if next_name[0] >= count:
                    return
                n = next_name[0]
                next_name[0] += 1
            try:
                status, _ = post(conn, "/api/players", json.dumps({"name": "Reg%d" % n}),
                                 {"Content-Type": "application/json"})
            except (OSError, http.client.HTTPException):
                status = "error"
                conn.close()
                conn = http.client.HTTPConnection(HOST, port, timeout=5)
            with lock:
                statuses[status] += 1

    threads = [threading.Thread(target=run, args=(w,)) for w in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("%d registrations tried: %s" %
          (sum(statuses.values()), ", ".join("%s x%d" % kv for kv in sorted(statuses.items(), key=str))))


def laps(port, token, seconds, threads, ids_file, body_files):
    """Sends the laps in the BODY files in turn on THREADS connections for
    SECONDS; each id answered 201 is written (and flushed) to IDS at once, so
    a kill of the server leaves a true list of what it acknowledged."""
    bodies = [open(b, "rb").read() for b in body_files]
    turn = [0]
    headers = {"Content-Type": "application/json", "Authorization": "Bearer " + token}
    out = open(ids_file, "a")
    lock = threading.Lock()
    statuses = collections.Counter()
    end = time.monotonic() + seconds

    def run():
        conn = http.client.HTTPConnection(HOST, port, timeout=5)
        while time.monotonic() < end:
            with lock:
                body = bodies[turn[0] % len(bodies)]
                turn[0] += 1
            try:
                status, text = post(conn, "/api/laps", body, headers)
            except (OSError, http.client.HTTPException):
                with lock:
                    statuses["error"] += 1
                conn.close()
                time.sleep(0.05)
                conn = http.client.HTTPConnection(HOST, port, timeout=5)
                continue
            with lock:
                statuses[status] += 1
                if status in (200, 201):
                    lap = json.loads(text)
                    out.write("%s %s\n" % (lap["id"], lap["frames"]))
                    out.flush()

    ts = [threading.Thread(target=run) for _ in range(threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    print("laps: %s" % ", ".join("%s x%d" % kv for kv in sorted(statuses.items(), key=str)))


def lap_variants(track, script, folder):
    """Laps of other paths from one script: the brake tapped for one frame at
    frame 30, 33, ... 900 (some of them no longer make a lap); a lap's body
    for the API each."""
    lines = open(script).read().split("\n")
    os.makedirs(folder, exist_ok=True)
    for at in range(30, 901, 3):
        out = []
        tapped = False
        for line in lines:
            if not tapped and line[:1].isdigit() and int(line.split()[0]) > at:
                out += ["%d +down" % at, "%d -down" % (at + 1)]
                tapped = True
            out.append(line)
        with open(os.path.join(folder, "tap%03d.json" % at), "w") as f:
            json.dump({"track": track, "keys": "\n".join(out)}, f)


def replay_verdict(replay, script):
    """What vantrel-replay --laps makes of a script, driven as far as the
    board drives: its fastest lap (the earliest of equal ones), else None."""
    import subprocess
    r = subprocess.run([replay, "--track", "1", "--keys", script, "--laps", "--frames", "100001"],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        return None, r.stderr.strip().split("\n")[-1]
    frames = [int(line.split()[2]) for line in r.stdout.split("\n") if line.startswith("lap ")]
    return (min(frames) if frames else None), ""


def verdicts(port, token, track, replay, scripts):
    """Each script sent to the board as a lap and replayed with --laps: the
    board's lap must be the replay's fastest, and the board must refuse a
    script in which the replay finds none. Prints the cases that differ."""
    headers = {"Content-Type": "application/json", "Authorization": "Bearer " + token}
    conn = http.client.HTTPConnection(HOST, port, timeout=30)
    seen = collections.Counter()
    differ = []
    lengths = set()
    for script in scripts:
        want, why = replay_verdict(replay, script)
        keys = open(script, "rb").read().decode("utf-8", "replace")
        status, text = post(conn, "/api/laps", json.dumps({"track": track, "keys": keys}), headers)
        got = json.loads(text).get("frames") if status in (200, 201) else None
        if got == want and got is not None:
            lengths.add(got)
        if got == want and (got is not None or status in (413, 422)):
            seen["agree: lap" if got is not None else "agree: no lap (%d)" % status] += 1
        elif status == 413 and want is not None:
            seen["board refuses keys past its frame limit (413), replay laps"] += 1
        else:
            seen["DIFFER"] += 1
            differ.append("%s: board %d %s, replay %s %s" % (script, status, got, want, why))
    for d in differ:
        print(d)
    print("%d scripts: %s; the laps agreed on %d lengths" %
          (len(scripts), ", ".join("%s x%d" % kv for kv in sorted(seen.items())), len(lengths)))


def uploads(port, token, pictures):
    """Every picture posted at once, one connection each; their statuses."""
    statuses = collections.Counter()
    times = []
    lock = threading.Lock()

    def run(picture):
        data = open(picture, "rb").read()
        start = time.monotonic()
        conn = http.client.HTTPConnection(HOST, port, timeout=120)
        try:
            status, _ = post(conn, "/api/tracks?name=" + os.path.basename(picture).split(".")[0],
                             data, {"Content-Type": "image/x-pcx", "Authorization": "Bearer " + token})
        except (OSError, http.client.HTTPException) as e:
            status = type(e).__name__
        with lock:
            statuses[status] += 1
            times.append(time.monotonic() - start)

    ts = [threading.Thread(target=run, args=(p,)) for p in pictures]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    times.sort()
    print("uploads %s, slowest answered in %.1f s" %
          (", ".join("%s x%d" % kv for kv in sorted(statuses.items(), key=str)), times[-1]))


def pcx_decode(data):
    width = int.from_bytes(data[8:10], "little") - int.from_bytes(data[4:6], "little") + 1
    height = int.from_bytes(data[10:12], "little") - int.from_bytes(data[6:8], "little") + 1
    line = int.from_bytes(data[66:68], "little")
    pixels = bytearray()
    i = 128
    while len(pixels) < line * height:
        b = data[i]
        i += 1
        if b >= 0xC0:
            pixels += bytes([data[i]]) * (b & 0x3F)
            i += 1
        else:
            pixels.append(b)
    return width, height, line, pixels[:line * height], data[i:]


def pcx_encode(header, line, height, pixels, tail):
    out = bytearray(header)
    for y in range(height):
        row = pixels[y * line:(y + 1) * line]
        x = 0
        while x < line:
            run = 1
            while x + run < line and run < 63 and row[x + run] == row[x]:
                run += 1
            if run > 1 or row[x] >= 0xC0:
                out += bytes([0xC0 | run, row[x]])
            else:
                out.append(row[x])
            x += run
    return bytes(out + tail)


def track_variants(picture, count, folder):
    """COUNT tracks that drive as PICTURE does, each a new track to the board:
    one texel of plain ground, far from walls and line, given another plain
    colour (the map's identity is its texels; only walls and the line drive)."""
    data = open(picture, "rb").read()
    width, height, line, pixels, tail = pcx_decode(data)
    special = {1, 14, 15} | set(range(16, 32))
    plain = [i for i in range(2, 14)]
    spots = [y * line + x for y in range(2, 198) for x in range(2, 198)
             if all(pixels[(y + dy) * line + x + dx] not in special
                    for dy in (-1, 0, 1) for dx in (-1, 0, 1))]
    random.Random(1).shuffle(spots)
    os.makedirs(folder, exist_ok=True)
    for k in range(count):
        p = bytearray(pixels)
        spot = spots[k]
        p[spot] = next(c for c in plain if c != p[spot])
        with open(os.path.join(folder, "variant%02d.pcx" % k), "wb") as f:
            f.write(pcx_encode(data[:128], line, height, p, tail))


def mutate_keys(script, count, folder, seed):
    """COUNT mutations of a key script: lines dropped, doubled, swapped, frame
    numbers moved or changed, keys renamed, bytes flipped, cut short."""
    rng = random.Random(seed)
    lines = open(script).read().split("\n")
    keys = ["up", "down", "left", "right"] * 4 + ["esc", "space", "enter", "a", "0xE0"]
    os.makedirs(folder, exist_ok=True)
    for k in range(count):
        out = list(lines)
        for _ in range(rng.randrange(1, 4)):
            i = rng.randrange(len(out))
            # Frame numbers moved a little most often: laps of other lengths.
            how = rng.choice([0, 1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8])
            if how == 0:
                del out[i]
            elif how == 1:
                out.insert(i, out[i])
            elif how == 2:
                j = rng.randrange(len(out))
                out[i], out[j] = out[j], out[i]
            elif how == 3 and out[i].split()[:1] and out[i].split()[0].isdigit():
                f, _, rest = out[i].partition(" ")
                # Between its neighbours, so that the script still reads.
                frames = [int(x.split()[0]) for x in out if x.split()[:1] and x.split()[0].isdigit()]
                at = sum(1 for x in out[:i] if x.split()[:1] and x.split()[0].isdigit())
                low = frames[at - 1] if at > 0 else 0
                high = frames[at + 1] if at + 1 < len(frames) else int(f) + 40
                step = rng.choice([rng.randrange(-3, 4), rng.randrange(-40, 41)])
                out[i] = "%d %s" % (min(high, max(low, int(f) + step)), rest)
            elif how == 4 and out[i][:1].isdigit():
                f, _, rest = out[i].partition(" ")
                out[i] = "%s %s" % (rng.choice([f, "-1", "0", "99999", "100001", "1e3", f + f]), rest)
            elif how == 5:
                out[i] = out[i] + " %s%s" % (rng.choice("+-"), rng.choice(keys))
            elif how == 6:
                b = bytearray(out[i].encode())
                if b:
                    b[rng.randrange(len(b))] = rng.randrange(1, 128)
                out[i] = b.decode("ascii", "replace")
            elif how == 7:
                out = out[:i]
                if not out:
                    out = ["0 +up"]
            else:
                out.insert(i, "%d +%s" % (rng.randrange(1100), rng.choice(keys)))
        with open(os.path.join(folder, "m%03d.keys" % k), "w") as f:
            f.write("\n".join(out))


def main():
    a = sys.argv[1:]
    if not a:
        sys.exit(__doc__)
    what = a[0]
    if what == "slow-readers":
        slow_readers(int(a[1]), a[2], int(a[3]), float(a[4]))
    elif what == "half-sent":
        half_sent(int(a[1]), int(a[2]), float(a[3]), a[4].split(","))
    elif what == "registrations":
        registrations(int(a[1]), int(a[2]), float(a[3]))
    elif what == "laps":
        laps(int(a[1]), a[2], float(a[3]), int(a[4]), a[5], a[6:])
    elif what == "lap-variants":
        lap_variants(a[1], a[2], a[3])
    elif what == "verdicts":
        verdicts(int(a[1]), a[2], a[3], a[4], a[5:])
    elif what == "uploads":
        uploads(int(a[1]), a[2], a[3:])
    elif what == "track-variants":
        track_variants(a[1], int(a[2]), a[3])
    elif what == "mutate-keys":
        mutate_keys(a[1], int(a[2]), a[3], int(a[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
