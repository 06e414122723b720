<?php
/**
 * Must-use plugin of the test site: no network, no mail, `wp_die` and redirects as exceptions
 * that the checks catch, and a record of every PHP warning or notice raised in the plugin.
 */

class Lumarail_Test_Die extends Exception {
	public $status;
}

class Lumarail_Test_Redirect extends Exception {
}

$GLOBALS['lumarail_test_problems'] = array();
set_error_handler(
	function ( $level, $message, $file, $line ) {
		if ( false !== strpos( $file, '/plugins/lumarail/' ) ) {
			$GLOBALS['lumarail_test_problems'][] = "$message in $file:$line";
		}
		return false;
	}
);

if ( ! function_exists( 'wp_mail' ) ) {
	function wp_mail() {
		return true;
	}
}

// Every request gets "service unavailable" without leaving the process; an error instead
// would make the update checks raise warnings.
add_filter(
	'pre_http_request',
	function () {
		return array(
			'headers'  => array(),
			'body'     => '',
			'response' => array(
				'code'    => 503,
				'message' => 'Service Unavailable',
			),
			'cookies'  => array(),
			'filename' => null,
		);
	},
	1
);

// The phases' checks catch these; a page served over HTTP ends as WordPress ends it.
if ( 'cli' !== PHP_SAPI ) {
	return;
}

add_filter(
	'wp_die_handler',
	function () {
		return function ( $message, $title = '', $args = array() ) {
			$error         = new Lumarail_Test_Die( is_string( $message ) ? $message : 'wp_die' );
			$error->status = is_array( $args ) && isset( $args['response'] ) ? (int) $args['response'] : 0;
			throw $error;
		};
	}
);

add_filter(
	'wp_redirect',
	function ( $location ) {
		throw new Lumarail_Test_Redirect( $location );
	}
);
