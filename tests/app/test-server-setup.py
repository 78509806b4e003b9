#!/usr/bin/env python3
"""The administrator's steps of README.md's server section, run as they stand there on a throw-away PostgreSQL 15
cluster of the test's own, then the program against it: the move with the password from ~/.pgpass, typed on a
terminal (without echo, a wrong one refused) and missing, a second desk's window with the group's rights, a desk's
window for each of the four desks' roles (each reads its registers and nothing else, and psql under the same login is
refused likewise, also the history's rows of other registers), and the refusals of a desk that does not encrypt or
does not know the firm's certificate authority.

Only the README's example names, addresses, the port and the password are replaced by the cluster's; `sudo` and
`systemctl` are the test's stand-ins (the cluster is no system service).
Usage: test-server-setup.py BUILD-FOLDER README.md. Fails, never skips, when a piece is missing."""
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

PG = '/usr/lib/postgresql/15/bin/'
PASSWORDS = {'kadry': 'Kadry-test-2027', 'anna': 'Anna-test-2027', 'marta': 'Marta-test-2027', 'ewa': 'Ewa-test-2027',
             'piotr': 'Piotr-test-2027', 'basia': 'Basia-test-2027'}
# The desks of step 6 and the registers each may read (the program's tables on the server).
PERSONNEL = {'pracownicy', 'spoznienia', 'urlopy', 'akta', 'zatrudnienie'}
FLEET = {'auta', 'oc', 'ac', 'nw', 'wineta', 'koszty', 'serwisy', 'ewidencje', 'przejazdy', 'okresy', 'kilometrowka'}
DESKS = {'marta': PERSONNEL | {'id'}, 'ewa': PERSONNEL | {'zwolnienia', 'id'}, 'piotr': FLEET | {'id'},
         'basia': {'kontrahenci', 'id'}}
EVERY_REGISTER = PERSONNEL | FLEET | {'zwolnienia', 'kontrahenci', 'id'}
# The tables of the documents each desk has rows of (row-level security shows it those of its registers).
DOCUMENTS = {'marta': {'zalaczniki'}, 'ewa': {'zalaczniki'}, 'piotr': {'zalaczniki_pojazdow'}, 'basia': {'zalaczniki'}}


def fail(message):
    print('FAIL: ' + message)
    sys.exit(1)


build, readme = os.path.abspath(sys.argv[1]), sys.argv[2]
for tool in (PG + 'initdb', PG + 'pg_ctl', '/usr/bin/openssl', '/usr/bin/sqlite3', PG + 'psql'):
    if not os.path.exists(tool):
        fail(tool + ' is missing (scripts/install-deps installs it)')
program = os.path.join(build, 'app', 'Rendo2')
if not os.path.exists(program):
    fail('no program at ' + program)
as_root = os.geteuid() == 0

# The section's code blocks, in order, each with what its first line says of where it runs.
text = open(readme, encoding='utf-8').read()
start = text.index('## Several desks')
section = text[start:text.index('\n## ', start + 5)]
blocks = []
for indent, body in re.findall(r'^( *)```\w*\n(.*?)^\1```', section, re.S | re.M):
    blocks.append('\n'.join(line[len(indent):] for line in body.splitlines()) + '\n')
kinds = []
for block in blocks:
    first = block.splitlines()[0]
    kinds.append('settings' if first == 'DriverID=PG' else 'server' if first.startswith('# on the server')
                 else 'desk' if first.startswith('# on the desk, as its user')
                 else 'program' if first.startswith("# on the desk, in the program's folder") else first)
if kinds != ['server', 'server', 'server', 'desk', 'settings', 'program', 'server', 'server']:
    fail('the server section\'s blocks are not the steps this test knows: %s' % kinds)

work = tempfile.mkdtemp(prefix='rendo-server-setup-')
os.chmod(work, 0o711)  # the cluster's owner passes through to its folder
cluster = os.path.join(work, 'cluster')
data = os.path.join(cluster, 'data')  # the cluster's settings live with its data, where Debian has /etc/...
os.makedirs(cluster)
with socket.socket() as probe:
    probe.bind(('127.0.0.1', 0))
    port = probe.getsockname()[1]


def as_postgres(command):
    return ['/usr/sbin/runuser', '-u', 'postgres', '--'] + command if as_root else command


def substituted(block):
    for example, ours in (('/etc/postgresql/15/main', data), ('serwer.firma.lan', 'localhost'),
                          ('192.168.1.10', '127.0.0.1'), ('192.168.1.0/24', '127.0.0.1/32'), ('5432', str(port)),
                          ('HASŁO_KADR', PASSWORDS['kadry'])):
        block = block.replace(example, ours)
    return block


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


def clean_environment(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith('PG')}
    env.update(HOME=home, LC_ALL='C.UTF-8', QT_QPA_PLATFORM='offscreen', QTWEBENGINE_DISABLE_SANDBOX='1')
    env.pop('XDG_DATA_HOME', None)
    return env


shims = os.path.join(work, 'bin')
os.makedirs(shims)
pg_ctl = '%s -D %s -l %s/server.log -w -t 60' % (PG + 'pg_ctl', data, cluster)
with open(os.path.join(shims, 'sudo'), 'w') as f:
    f.write('''#!/bin/sh
# The test's sudo: "-u postgres" runs as the cluster's owner, a new login's password is typed from the test's own;
# anything else runs as the test does (its install without an owner to give when the test is not root).
if [ "$1" = -u ]; then
    [ "$2" = postgres ] || { echo "sudo: no such user in the test: $2" >&2; exit 1; }
    shift 2
    for last; do :; done
    case " $* " in
    *" --pwprompt "*)
        eval "password=\\$RENDO_PASSWORD_$last"
        printf '%%s\\n%%s\\n' "$password" "$password" | %(postgres)s "$@" ;;
    *) exec %(postgres)s "$@" ;;
    esac
    exit
fi
if [ "$1" = install ] && [ "$(id -u)" != 0 ]; then
    shift
    set -- install $(printf '%%s\\n' "$@" | sed '/^-[og]$/{N;d}')
fi
exec "$@"
''' % {'postgres': '/usr/sbin/runuser -u postgres --' if as_root else ''})
with open(os.path.join(shims, 'systemctl'), 'w') as f:
    f.write('#!/bin/sh\n[ "$*" = "restart postgresql" ] || { echo "systemctl: only restart postgresql" >&2; '
            'exit 1; }\nexec %s %s restart\n' % ('/usr/sbin/runuser -u postgres --' if as_root else '', pg_ctl))
for shim in ('sudo', 'systemctl'):
    os.chmod(os.path.join(shims, shim), 0o755)

server_process = None
try:
    # A cluster as Debian makes one: its settings read conf.d/, its pg_hba.conf admits local peers only.
    if as_root:
        shutil.chown(cluster, 'postgres', 'postgres')
    made = run(as_postgres([PG + 'initdb', '-D', data, '-U', 'postgres', '-E', 'UTF8', '--locale=C.UTF-8',
                            '--no-sync', '-A', 'peer' if as_root else 'trust']))
    if made.returncode != 0:
        fail('initdb failed: ' + made.stdout + made.stderr)
    with open(os.path.join(data, 'pg_hba.conf'), 'w') as hba:
        hba.write('local all postgres peer\nlocal all all peer\n' if as_root else 'local all all trust\n')
    with open(os.path.join(data, 'postgresql.conf'), 'a') as conf:
        # Every statement in the log under its login: what each desk's program read, and what was refused.
        conf.write("port = %d\nunix_socket_directories = '%s'\nfsync = off\ninclude_dir = 'conf.d'\n"
                   "log_statement = 'all'\nlog_line_prefix = '%%u|%%a|'\n" % (port, cluster))
    os.makedirs(os.path.join(data, 'conf.d'))
    if as_root:
        for path in (os.path.join(data, 'pg_hba.conf'), os.path.join(data, 'conf.d')):
            shutil.chown(path, 'postgres', 'postgres')
    started = run(as_postgres(pg_ctl.split() + ['start']))
    if started.returncode != 0:
        fail('the cluster did not start: ' + started.stdout + started.stderr)

    admin = os.path.join(work, 'admin')
    os.makedirs(admin)
    server_env = dict(os.environ, HOME=admin, PATH=shims + ':' + os.environ['PATH'], PGHOST=cluster,
                      PGPORT=str(port), PGUSER='postgres', LC_ALL='C.UTF-8')
    for login, password in PASSWORDS.items():
        server_env['RENDO_PASSWORD_' + login] = password

    def step(block, env, cwd):
        # Without a terminal, as a script runs it: what asks a person reads the test's answers instead.
        done = subprocess.run(['setsid', '-w', 'bash', '-e', '-c', substituted(block)], env=env, cwd=cwd,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            fail('the README step\n%s\nfailed (%d):\n%s%s' % (block, done.returncode, done.stdout, done.stderr))
        return done.stdout + done.stderr

    def psql(sql):
        return run(as_postgres([PG + 'psql', '-X', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-U', 'postgres', '-d', 'firma',
                                '-c', sql]), env=server_env)

    def server_log():
        return open(os.path.join(cluster, 'server.log'), encoding='utf-8', errors='replace').read()

    for block in blocks[:3]:
        step(block, server_env, admin)
    ca = os.path.join(admin, 'ca-firmy', 'firma-ca.crt')

    # The desk of the registers: kadry's certificate and password file, as step 3 makes them.
    def desk(name, with_ca=ca):
        home = os.path.join(work, name)
        carried = os.path.join(work, name + '-z-serwera')
        os.makedirs(home)
        os.makedirs(carried)
        shutil.copy(with_ca, os.path.join(carried, 'firma-ca.crt'))
        return home, carried

    kadry_home, carried = desk('kadry')
    step(blocks[3], clean_environment(kadry_home), carried)
    pgpass = os.path.join(kadry_home, '.pgpass')
    if oct(os.stat(pgpass).st_mode & 0o777) != '0o600':
        fail('~/.pgpass is not of mode 600 after step 3')

    def installation(name, settings, files=('halvik.db', 'rendo.db', 'auta.db', 'deklaracje.db', 'tree.txt')):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        shutil.copy(program, folder)
        for f in files:
            shutil.copy(os.path.join(build, 'app', f), folder)
        with open(os.path.join(folder, 'serwer.conf'), 'w') as conf:
            conf.write(settings)
        return folder

    settings = substituted(blocks[4])
    if 'SSLMode=verify-full' not in settings:
        fail('the setting file of the README does not verify the server')
    office = installation('biuro', settings)
    employees = run(['sqlite3', os.path.join(office, 'halvik.db'), 'select count(*) from pracownicy']).stdout.strip()
    moved = run(['bash', '-e', '-c', substituted(blocks[5])], cwd=office, env=clean_environment(kadry_home),
                stdin=subprocess.DEVNULL)
    if moved.returncode != 0 or 'Rejestry przeniesiono na serwer' not in moved.stdout:
        fail('the move of step 4 failed (%d): %s%s' % (moved.returncode, moved.stdout, moved.stderr))
    on_server = psql('select count(*) from pracownicy')
    if on_server.stdout.strip() != employees or employees in ('', '0'):
        fail('the server holds %r employees, the file %r: %s' % (on_server.stdout, employees, on_server.stderr))
    # The move is in the history, as one event, with the files' own history before it.
    told = psql("select rodzaj from historia_zdarzenia order by _klucz desc limit 1")
    if told.stdout.strip() != 'przeniesienie':
        fail('the move is not in the history: ' + told.stdout + told.stderr)
    step(blocks[6], server_env, admin)
    # A desk's login reads the history and can neither change nor delete it.
    for statement in ('delete from historia', 'update historia_zdarzenia set kto = current_user',
                      'truncate historia'):
        tampered = psql('set role anna; ' + statement)
        if tampered.returncode == 0 or 'permission denied' not in tampered.stderr:
            fail('anna could write the history (%s): %s%s' % (statement, tampered.stdout, tampered.stderr))
    read = psql('set role anna; select count(*) > 0 from historia_zdarzenia')
    if read.stdout.strip().splitlines()[-1:] != ['t']:
        fail('anna cannot read the history: ' + read.stdout + read.stderr)
    # ... nor the access log, which the program writes through its function.
    looked = psql('set role anna; select count(*) from dostepy')
    if looked.returncode == 0 or 'permission denied' not in looked.stderr:
        fail('anna could read the access log: ' + looked.stdout + looked.stderr)

    # Anna's desk, new: her own line in ~/.pgpass and her login in serwer.conf, the server by its address.
    anna_home, carried = desk('anna')
    # (a line of ~/.pgpass names the server as serwer.conf does: here by its address)
    anna_step = blocks[3].replace(':kadry:HASŁO_KADR', ':anna:' + PASSWORDS['anna']).replace(
        "'serwer.firma.lan:", "'192.168.1.10:")
    step(anna_step, clean_environment(anna_home), carried)
    anna_settings = settings.replace('User_Name=kadry', 'User_Name=anna').replace('Server=localhost',
                                                                                   'Server=127.0.0.1')
    anna_desk = installation('anna-biuro', anna_settings, files=('halvik.db', 'deklaracje.db', 'tree.txt'))
    # How often the register has been read whole before the window starts.
    scans = "select coalesce(sum(seq_scan), 0) from pg_stat_user_tables where relname = 'pracownicy'"
    scanned = psql(scans).stdout.strip()
    window = subprocess.Popen([os.path.join(anna_desk, 'Rendo2')], cwd=anna_desk, env=clean_environment(anna_home),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    # The window has read a register over TLS when its session waits again after a COPY: the COPY is its last query,
    # or (when the window went on to read what "Terminy" needs) the register was read once more than before.
    read = "select count(*) from pg_stat_activity a join pg_stat_ssl s using (pid) where a.usename = 'anna' and " \
           "a.application_name like 'Rendo2%%' and s.ssl and a.state = 'idle' and (a.query like " \
           "'%%to stdout (format binary)%%' or (%s) > %s)" % (scans, scanned)
    deadline = time.monotonic() + 120
    while psql(read).stdout.strip() != '1':
        if window.poll() is not None or time.monotonic() > deadline:
            window.kill()
            output = window.communicate()[0].decode(errors='replace')
            sessions = psql("select usename, application_name, state, query from pg_stat_activity").stdout
            fail("anna's window did not read the registers (exit %s):\n%s\nsessions:\n%s" % (window.returncode,
                                                                                            output, sessions))
        time.sleep(0.2)
    window.terminate()
    window.wait(timeout=60)
    for register_file in ('rendo.db', 'auta.db'):
        if os.path.exists(os.path.join(anna_desk, register_file)):
            fail('the server desk made its own ' + register_file)

    # Step 6: the desks' roles, as the README has them; then a change in each register, so that the history holds
    # rows of every desk's (the move itself is one event without rows).
    step(blocks[7], server_env, admin)
    changed = psql('update pracownicy set "forma" = coalesce("forma", \'\') || \'.\' where _klucz = (select min(_klucz) '
                   'from pracownicy); update zwolnienia set "ILEDNI" = coalesce("ILEDNI", \'\') || \'.\' where _klucz = '
                   '(select min(_klucz) from zwolnienia); update auta set "UWAGI" = coalesce("UWAGI", \'\') || \'.\' '
                   'where _klucz = (select min(_klucz) from auta); update kontrahenci set "NOTATKI" = '
                   'coalesce("NOTATKI", \'\') || \'.\' where _klucz = (select min(_klucz) from kontrahenci); select '
                   'string_agg(distinct tabela, \',\' order by tabela) from historia')
    # (the demo's documents came with the move, their history with them)
    if changed.stdout.strip().splitlines()[-1:] != ['auta,kontrahenci,pracownicy,zalaczniki,zalaczniki_pojazdow,'
                                                   'zwolnienia']:
        fail('the changes are not in the history: ' + changed.stdout + changed.stderr)

    def as_desk(login, home, sql):
        # psql on the desk, under its login, over TLS with the password from its ~/.pgpass
        return run([PG + 'psql', '-X', '-A', '-t', '-F', '|', '-v', 'ON_ERROR_STOP=1',
                    'host=localhost port=%d dbname=firma user=%s sslmode=verify-full' % (port, login), '-c', sql],
                   env=clean_environment(home))

    started_log = len(server_log())
    for login, readable in DESKS.items():
        home, carried = desk(login)
        step(blocks[3].replace(':kadry:HASŁO_KADR', ':%s:%s' % (login, PASSWORDS[login])), clean_environment(home),
             carried)
        folder = installation(login + '-biuro', settings.replace('User_Name=kadry', 'User_Name=' + login),
                              files=('halvik.db', 'deklaracje.db', 'tree.txt'))
        window = subprocess.Popen([os.path.join(folder, 'Rendo2')], cwd=folder, env=clean_environment(home),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # The window has read every register of its desk once its session has copied each of them.
        deadline = time.monotonic() + 120
        while True:
            read_now = set(re.findall(r'^%s\|Rendo2[^|]*\|LOG:  statement: select _klucz, xmin, \* from "(\w+)" '
                                      r'limit 0; copy' % login, server_log()[started_log:], re.M))
            idle = psql("select count(*) from pg_stat_activity where usename = '%s' and state = 'idle'" % login)
            if read_now >= readable and idle.stdout.strip() == '1':
                break
            if window.poll() is not None or time.monotonic() > deadline:
                window.kill()
                output = window.communicate()[0].decode(errors='replace')
                fail("%s's window did not read its registers %s (read %s, exit %s):\n%s" %
                     (login, sorted(readable), sorted(read_now), window.returncode, output))
            time.sleep(0.2)
        window.terminate()
        window.wait(timeout=60)
        # psql under the same login: what the program does not show, the server does not give either.
        for table in sorted(EVERY_REGISTER):
            counted = as_desk(login, home, 'select count(*) from %s' % table)
            if (counted.returncode == 0) != (table in readable):
                fail('%s %s read %s with psql: %s%s' % (login, 'could' if counted.returncode == 0 else 'could not',
                                                          table, counted.stdout, counted.stderr))
            if counted.returncode != 0 and 'permission denied' not in counted.stderr:
                fail('%s was refused %s for another reason: %s' % (login, table, counted.stderr))
        # The history's rows of other registers are not there, whatever is asked (row-level security).
        rows = as_desk(login, home, 'select * from historia')
        tables = {line.split('|')[2] for line in rows.stdout.splitlines() if line.count('|') >= 5}
        if rows.returncode != 0 or not tables or not tables <= readable | DOCUMENTS[login]:
            fail('%s sees the history of %s (may read %s): %s' % (login, sorted(tables), sorted(readable),
                                                                  rows.stderr))
        # The access log: written through the server's function for what the login reads, never read or changed.
        main = sorted(readable - {'id'})[0]
        wrote = as_desk(login, home, "select rendo_dostep('%s', 1, 'test', 'otwarcie z psql') > 0" % main)
        if wrote.stdout.strip() != 't':
            fail('%s could not record an access: %s%s' % (login, wrote.stdout, wrote.stderr))
        other = 'zwolnienia' if 'zwolnienia' not in readable else 'auta'
        forged = as_desk(login, home, "select rendo_dostep('%s', 1, 'test', 'bez prawa')" % other)
        if forged.returncode == 0:
            fail('%s recorded an access to %s, which it may not read' % (login, other))
        for statement in ('select count(*) from dostepy', 'delete from dostepy', 'update dostepy set kto = current_user',
                          'truncate dostepy', 'delete from historia'):
            tampered = as_desk(login, home, statement)
            if tampered.returncode == 0 or 'permission denied' not in tampered.stderr:
                fail('%s could %s: %s%s' % (login, statement, tampered.stdout, tampered.stderr))
        recorded = psql("select kto from dostepy where co = 'otwarcie z psql' and tabela = '%s' order by _klucz desc "
                        "limit 1" % main)
        if recorded.stdout.strip() != login:
            fail('the access of %s is not recorded under its login: %s%s' % (login, recorded.stdout, recorded.stderr))
    # Nothing a desk's program asked for was refused, and it read no register of another desk.
    log = server_log()[started_log:]
    for login, readable in DESKS.items():
        programs = set(re.findall(r'^%s\|Rendo2[^|]*\|LOG:  statement: select _klucz, xmin, \* from "(\w+)"' % login,
                                  log, re.M))
        if not programs <= readable:
            fail("%s's program read %s" % (login, sorted(programs - readable)))
        refused = re.findall(r'^%s\|Rendo2[^|]*\|ERROR:.*$' % login, log, re.M)
        if refused:
            fail("the server refused %s's program: %s" % (login, refused))

    # A desk that does not encrypt finds no line in pg_hba.conf.
    plain = run([PG + 'psql', '-X', '-t', 'host=127.0.0.1 port=%d dbname=firma user=anna sslmode=disable' % port,
                 '-c', 'select 1'], env=clean_environment(anna_home))
    if plain.returncode == 0 or 'no pg_hba.conf entry' not in plain.stderr:
        fail('a connection without TLS was not refused: ' + plain.stdout + plain.stderr)

    # A desk that trusts another certificate authority refuses the server, in Polish.
    other = os.path.join(work, 'inny-urzad')
    os.makedirs(other)
    run(['openssl', 'req', '-new', '-x509', '-days', '30', '-nodes', '-subj', '/CN=Inny CA', '-keyout',
         os.path.join(other, 'ca.key'), '-out', os.path.join(other, 'ca.crt')])
    stranger_home, carried = desk('obcy', os.path.join(other, 'ca.crt'))
    step(blocks[3], clean_environment(stranger_home), carried)
    refused = run([os.path.join(installation('obcy-biuro', settings), 'Rendo2'), '--przenies-na-serwer'],
                  env=clean_environment(stranger_home), stdin=subprocess.DEVNULL)
    if refused.returncode != 2 or 'Nie można nawiązać bezpiecznego połączenia (SSL)' not in refused.stderr or \
            '\n\nSzczegóły: ' not in refused.stderr:
        fail('a server of an unknown certificate authority was not refused (%d): %s' % (refused.returncode,
                                                                                      refused.stderr))

    # Without ~/.pgpass and without a terminal: what to write, for this server and login.
    nopass_home = os.path.join(work, 'bez-hasla')
    shutil.copytree(kadry_home, nopass_home)
    os.remove(os.path.join(nopass_home, '.pgpass'))
    again = installation('bez-hasla-biuro', settings)
    asked = run(['setsid', '-w', os.path.join(again, 'Rendo2'), '--przenies-na-serwer'],
                env=clean_environment(nopass_home), stdin=subprocess.DEVNULL)
    line = 'localhost:%d:firma:kadry:HASŁO' % port
    if asked.returncode != 2 or 'prosi o hasło użytkownika „kadry”' not in asked.stderr or line not in asked.stderr:
        fail('without a password and a terminal the move did not say what to write (%d): %s' % (asked.returncode,
                                                                                              asked.stderr))

    # On a terminal it asks, shows nothing of what is typed, says when the server refused it and asks again.
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(again)
        os.execve(os.path.join(again, 'Rendo2'), ['Rendo2', '--przenies-na-serwer'], clean_environment(nopass_home))
    shown = b''

    def until(expected):
        global shown
        deadline = time.monotonic() + 60
        while expected.encode() not in shown:
            ready, _, _ = select.select([terminal], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                os.kill(pid, signal.SIGKILL)
                fail('the terminal never showed %r; it showed: %r' % (expected, shown.decode(errors='replace')))
            try:
                chunk = os.read(terminal, 4096)
            except OSError:
                chunk = b''
            if not chunk:
                fail('the program ended before %r; it showed: %r' % (expected, shown.decode(errors='replace')))
            shown += chunk

    until('Hasło do serwera baz danych localhost:%d/firma: ' % port)
    os.write(terminal, b'zle-haslo\n')
    until('nie przyjął hasła. Podaj je ponownie: ')
    os.write(terminal, PASSWORDS['kadry'].encode() + b'\n')
    until('Rejestrów nie przeniesiono')
    while True:
        try:
            chunk = os.read(terminal, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    _, status = os.waitpid(pid, 0)
    told = shown.decode(errors='replace')
    if b'zle-haslo' in shown or PASSWORDS['kadry'].encode() in shown:
        fail('the terminal showed the typed password: %r' % told)
    # The typed password let the login in: the move stops only at registers already there.
    if os.waitstatus_to_exitcode(status) != 2 or 'Baza danych na serwerze zawiera już rejestry' not in told:
        fail('the typed password did not log in: %r' % told)
    print('1 passed, 0 failed')
finally:
    run(as_postgres(pg_ctl.split() + ['-m', 'immediate', 'stop']))
    shutil.rmtree(work, ignore_errors=True)
