# bash completion for tivrel-ctl                               -*- shell-script -*-
# Devices, keys and profiles come from the running program (tivrel-ctl __complete).

_tivrel_ctl() {
    local cur prev words cword
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    }

    # The words after the options: the command and its arguments.
    local -a args=()
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -* ]] || args+=("${words[i]}")
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--json --help' -- "$cur"))
        return
    fi
    if ((${#args[@]} == 0)); then
        COMPREPLY=($(compgen -W 'list info get set profile watch rules' -- "$cur"))
        return
    fi

    local command=${args[0]} n=$((${#args[@]} - 1))
    local devices
    devices=$(tivrel-ctl __complete devices 2>/dev/null)
    # A first argument that names a device is the device; otherwise the only one is meant.
    local device=""
    if ((n >= 1)) && grep -qxF -- "${args[1]}" <<<"$devices"; then
        device=${args[1]}
        n=$((n - 1))
    fi
    local IFS=$'\n'
    case $command in
    info)
        ((n == 0)) && [[ -z $device ]] && COMPREPLY=($(compgen -W "$devices" -- "$cur"))
        ;;
    get | set)
        if ((n == 0)); then
            local keys
            keys=$(tivrel-ctl __complete keys "$device" 2>/dev/null)
            if [[ -z $device ]]; then
                COMPREPLY=($(compgen -W "$devices"$'\n'"$keys" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$keys" -- "$cur"))
            fi
        fi
        ;;
    profile)
        if ((n == 0)); then
            local profiles
            profiles=$(tivrel-ctl __complete profiles "$device" 2>/dev/null)
            if [[ -z $device ]]; then
                COMPREPLY=($(compgen -W "$devices"$'\n'"$profiles" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$profiles" -- "$cur"))
            fi
        fi
        ;;
    esac
} && complete -F _tivrel_ctl tivrel-ctl
