# A save keeps what the file has beyond its bytes: its ACL and its group, so that a member of the
# group still cannot read a file the ACL closed to it while the user it names can; and a file
# bind-mounted on its own (as containers mount /etc/hosts), which cannot be renamed over, is
# saved all the same, in place. Each part says why when it cannot run here.
. "$(dirname "$0")/lib.sh" "$1"
mounted=""
trap 'rc=$?; [ -n "$mounted" ] && umount "$mounted" 2>/dev/null; (exit $rc); e2e_exit' EXIT

# Opens the file, types at its start, saves with Ctl-F2 and leaves.
edit_and_save() {
    e2e_line clear
    e2e_vorla "$1"
    e2e_wait_for '╔══'
    e2e_type "$2"
    e2e_wait_line "^$2" >/dev/null
    e2e_keys C-F2
    e2e_wait_line '  Sv  ' >/dev/null
    e2e_keys M-x n
    e2e_wait_for 'rc=0'
}

# The names and ids of the users the checks run as.
reader=nobody
reader_group=$(id -gn "$reader" 2>/dev/null)
member=54322
group=54320
chmod 755 "$E2E_DIR" "$E2E_WORK"   # the other users must reach the files

e2e_start
ran=0

# --- the ACL -----------------------------------------------------------------------------------
e2e_file s.txt 'secret\n'
chmod 600 "$E2E_WORK/s.txt"
if ! command -v setfacl >/dev/null || ! command -v getfacl >/dev/null; then
    echo "SKIP (ACL): setfacl and getfacl are missing (Debian's acl package)"
elif [ -z "$reader_group" ]; then
    echo "SKIP (ACL): there is no user $reader"
elif ! setfacl -m "u:$reader:r" "$E2E_WORK/s.txt" 2>/dev/null; then
    echo "SKIP (ACL): the file system of $E2E_WORK refuses ACLs"
else
    root=0
    if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
        root=1
        chgrp "$group" "$E2E_WORK/s.txt"
    fi
    before=$(getfacl -cp "$E2E_WORK/s.txt" 2>/dev/null)
    edit_and_save s.txt 'edited '
    [ "$(cat "$E2E_WORK/s.txt")" = "edited secret" ] || e2e_fail "s.txt: $(cat "$E2E_WORK/s.txt")"
    after=$(getfacl -cp "$E2E_WORK/s.txt" 2>/dev/null)
    [ "$after" = "$before" ] || e2e_fail "the ACL changed: before: $before; after: $after"
    case "$after" in *"group::---"*) ;; *) e2e_fail "group::--- lost: $after" ;; esac
    case "$after" in *"user:$reader:r--"*) ;; *) e2e_fail "the reader's entry lost: $after" ;; esac
    [ "$(stat -c %a "$E2E_WORK/s.txt")" = 640 ] || e2e_fail "mode $(stat -c %a "$E2E_WORK/s.txt")"
    if [ "$root" = 1 ]; then
        [ "$(stat -c %g "$E2E_WORK/s.txt")" = "$group" ] || e2e_fail "the group changed"
        setpriv --reuid="$member" --regid="$group" --clear-groups cat "$E2E_WORK/s.txt" >/dev/null 2>&1 &&
            e2e_fail "a member of the file's group can read it"
        setpriv --reuid="$reader" --regid="$reader_group" --clear-groups cat "$E2E_WORK/s.txt" >/dev/null 2>&1 ||
            e2e_fail "the user the ACL names cannot read it"
        # The .bak of a save holds the old text: no one else may read more of it either.
        setpriv --reuid="$member" --regid="$group" --clear-groups cat "$E2E_WORK/s.txt.bak" >/dev/null 2>&1 &&
            e2e_fail "a member of the file's group can read the .bak"
    else
        echo "SKIP (ACL, other users' reads): needs root and setpriv"
    fi
    ran=$((ran + 1))
fi

# --- a file bind-mounted on its own ------------------------------------------------------------
e2e_file hosts.real '127.0.0.1 localhost\n'
e2e_file hosts 'placeholder\n'
if [ "$(id -u)" != 0 ] || ! mount --bind "$E2E_WORK/hosts.real" "$E2E_WORK/hosts" 2>/dev/null; then
    echo "SKIP (bind mount): cannot bind-mount here (needs root with CAP_SYS_ADMIN)"
else
    mounted="$E2E_WORK/hosts"
    edit_and_save hosts '10.0.0.1 db '
    [ "$(cat "$E2E_WORK/hosts.real")" = "10.0.0.1 db 127.0.0.1 localhost" ] ||
        e2e_fail "hosts was not saved: $(cat "$E2E_WORK/hosts.real")"
    grep -q " $E2E_WORK/hosts " /proc/self/mountinfo || e2e_fail "the bind mount is gone"
    [ "$(cat "$E2E_WORK/hosts.bak")" = "127.0.0.1 localhost" ] || e2e_fail "hosts.bak: $(cat "$E2E_WORK/hosts.bak")"
    leftover=$(ls -A "$E2E_WORK" | grep -c 'vorla-')
    [ "$leftover" = 0 ] || e2e_fail "a temporary file was left: $(ls -A "$E2E_WORK")"
    umount "$mounted" && mounted=""
    ran=$((ran + 1))
fi
echo "parts run: $ran of 2"
e2e_pass
